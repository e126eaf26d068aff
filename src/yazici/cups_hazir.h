#pragma once
// When a CUPS queue counts as ready: the counterpart of the spooler's
// status bits. A paused (stopped) queue still takes jobs, so it is ready.
#include <string_view>

namespace velmora {

// `nedenler`: printer-state-reasons as CUPS lists them, comma-separated.
// `kabul_ediyor`: printer-is-accepting-jobs.
bool cups_hazir_mi(std::string_view nedenler, bool kabul_ediyor);

}  // namespace velmora
