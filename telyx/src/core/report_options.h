// The report options: which logged calls the report shows and in what order. Stored as a
// 123-byte block under RptOpts in the profile; here as a record with the block's fields.
//
// IsCallVisible is the report's filter and the selection of calls for delete, export and
// print; the three comparisons are its sort orders. Both read texts of the records as UTF-8
// and compare letters without regard to case, non-ASCII letters included.
#pragma once

#include "core/calllog.h"
#include "core/country.h"
#include "core/profile.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace telyx {

// Radio-button ids of the options dialog; each group's checked id is what the options hold.
enum ReportOptionId : uint32_t {
    kMergeBoth = 8101,
    kMergeOutbound = 8102,
    kMergeInbound = 8103,
    kSortDateTime = 8104,
    kSortName = 8105,
    kSortNumber = 8106,
    kDatesAll = 8107,
    kDatesToday = 8108,
    kDatesRange = 8109,
    kCallsAll = 8112,
    kCallsCallback = 8113,
    kCallsCompleted = 8114,
};

inline constexpr int kSearchTextBytes = 33;

struct ReportOptions {
    uint32_t idMerge = kMergeBoth;
    uint32_t idSort = kSortDateTime;
    uint32_t idDateFilter = kDatesAll;
    uint32_t idCallFilter = kCallsAll;
    CDATE dateFrom{}; // year 0: no lower bound
    CDATE dateThru{}; // year 0: no upper bound
    char szSearchName[kSearchTextBytes]{};
    char szSearchNumber[kSearchTextBytes]{};
    char szSearchNote[kSearchTextBytes]{};
};

ReportOptions ReportOptionsFromBlock(const ReportOptionsBlock& block);
ReportOptionsBlock ReportOptionsToBlock(const ReportOptions& options);

// The options in use, kept in the program's settings (settings().RptOpts).
ReportOptions CurrentReportOptions();
void SetCurrentReportOptions(const ReportOptions& options);

// Copies text into a search field: at most 31 characters and never more bytes than fit with
// the terminating zero; a character is never cut in half.
void SetSearchText(char (&field)[kSearchTextBytes], const QString& text);

// True when search occurs in field, letters compared without regard to case; false when
// either is empty or search is longer than field.
bool ContainsText(QStringView field, QStringView search);

// Whether the call passes the options; "Today" compares with today's date as given.
bool IsCallVisible(const CallRecord& call, const ReportOptions& options, const DATETIME& today);
// The same with the program's options and clock.
bool IsCallVisible(const CallRecord& call);

// Negative, 0 or positive as a goes before, with or after b.
int16_t CompareDateTime(const CallRecord& a, const CallRecord& b);
int16_t CompareName(const CallRecord& a, const CallRecord& b);
int16_t CompareNumber(const CallRecord& a, const CallRecord& b);
using CallComparison = int16_t (*)(const CallRecord&, const CallRecord&);
// The comparison the sort option names (Date and Time for an unknown id).
CallComparison ComparisonForSort(uint32_t idSort);

// Texts compared as the report sorts names and numbers: without regard to case.
int CompareTextsIgnoringCase(const char* a, const char* b);

// True when anything but the sort differs from the copy (the dates only with "Range").
bool OptionsChanged(const ReportOptions& copy, const ReportOptions& current);

enum class DateField { From, Thru };
// Parses a filter date as typed: an empty text (or one without digits and letters) gives no
// date (year 0); missing parts come from today. Empty optional when the text is invalid.
std::optional<CDATE> ParseFilterDate(QStringView text, DateField field, const DATETIME& today,
                                     const CountrySettings& country);

} // namespace telyx
