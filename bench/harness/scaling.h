#pragma once

#include <string>

namespace dsp::bench {

/// Times independent instances of each catalogued processor whose name `filter` matches (a regular
/// expression, searched for), one on each of `threads` threads, against one instance on one thread.
/// Each thread plays the usual workload, as the single one does, and the batch is timed by the wall
/// clock from the moment all threads are ready to the moment the last one finishes. Of several batches
/// the fastest counts. Prints a row a processor; returns the number of processors timed.
int PrintThreadScaling(int threads, const std::string& filter);

}  // namespace dsp::bench
