// The calls of the report as export and print see them: those in view (not deleted and passing
// the report options), sorted with the current comparison. The sort is stable, so calls that
// compare equal keep their container order.
#pragma once

#include "core/calllog.h"
#include "core/report_options.h"

#include <span>
#include <vector>

namespace telyx {

std::vector<const CallRecord*> CallsInView(std::span<const CallRecord* const> containerOrder,
                                           const ReportOptions& options, const DATETIME& today);

} // namespace telyx
