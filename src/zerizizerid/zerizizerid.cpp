// Compiling the whole interface in one unit catches two families that claim the same name.
#include <zerizizerid/zerizizerid.h>
