#include <zerizizerid/zerizizerid.h>

int main() {}
