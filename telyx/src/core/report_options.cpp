#include "core/report_options.h"

#include "core/calllog_sortkey.h"
#include "core/clock.h"

#include <QList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace telyx {

namespace {

// Block layout: four little-endian 32-bit ids, two dates (day, month, 16-bit year), three
// 33-byte texts.
constexpr size_t kOffMerge = 0, kOffSort = 4, kOffDateFilter = 8, kOffCallFilter = 12;
constexpr size_t kOffFrom = 16, kOffThru = 20, kOffName = 24, kOffNumber = 57, kOffNote = 90;

uint32_t readU32(const ReportOptionsBlock& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void writeU32(ReportOptionsBlock& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

CDATE readDate(const ReportOptionsBlock& b, size_t at)
{
    return CDATE{b[at], b[at + 1], uint16_t(b[at + 2] | b[at + 3] << 8)};
}

void writeDate(ReportOptionsBlock& b, size_t at, const CDATE& d)
{
    b[at] = d.day;
    b[at + 1] = d.month;
    b[at + 2] = uint8_t(d.year);
    b[at + 3] = uint8_t(d.year >> 8);
}

void readText(const ReportOptionsBlock& b, size_t at, char (&out)[kSearchTextBytes])
{
    std::memcpy(out, b.data() + at, kSearchTextBytes);
    out[kSearchTextBytes - 1] = '\0';
}

int dateOrder(const CDATE& a, const CDATE& b)
{
    if (a.year != b.year)
        return a.year < b.year ? -1 : 1;
    if (a.month != b.month)
        return a.month < b.month ? -1 : 1;
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    return 0;
}

int timeOrder(const CTIME& a, const CTIME& b)
{
    const int x = a.hours * 3600 + a.minutes * 60 + a.seconds;
    const int y = b.hours * 3600 + b.minutes * 60 + b.seconds;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

QString textOf(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Rejects the call when a non-empty search is not found in the field.
bool passesSearch(const char* field, const char* search)
{
    return !search[0] || ContainsText(textOf(field), QString::fromUtf8(search));
}

// One token of a typed date: a run of letters or a run of digits.
struct Token {
    QString text;
    bool digits = false;
};

QList<Token> tokenize(QStringView text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < text.size() && tokens.size() < 3) {
        const QChar c = text[i];
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && !c.isLetter()) {
            ++i;
            continue;
        }
        Token t;
        t.digits = digit;
        while (i < text.size() && (digit ? (text[i] >= u'0' && text[i] <= u'9') : text[i].isLetter()))
            t.text += text[i++];
        tokens.push_back(t);
    }
    return tokens;
}

constexpr std::array<const char*, 12> kMonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// 1-12 for a three-letter month name, 0 otherwise.
int monthFromName(const QString& name)
{
    if (name.size() != 3)
        return 0;
    for (size_t m = 0; m < kMonthNames.size(); ++m)
        if (name.compare(QLatin1String(kMonthNames[m]), Qt::CaseInsensitive) == 0)
            return int(m) + 1;
    return 0;
}

// The number of a digit token; runs too long to be a date part count as out of range.
int numberOf(const Token& t) { return t.text.size() > 5 ? 99999 : t.text.toInt(); }

int lastDayOfMonth(int month, int year)
{
    const int days = kMonthDays[size_t(month - 1)];
    return (month == 2 && DateToDayNumber(2, 29, year) < 0) ? 28 : days;
}

} // namespace

ReportOptions ReportOptionsFromBlock(const ReportOptionsBlock& b)
{
    ReportOptions o;
    o.idMerge = readU32(b, kOffMerge);
    o.idSort = readU32(b, kOffSort);
    o.idDateFilter = readU32(b, kOffDateFilter);
    o.idCallFilter = readU32(b, kOffCallFilter);
    o.dateFrom = readDate(b, kOffFrom);
    o.dateThru = readDate(b, kOffThru);
    readText(b, kOffName, o.szSearchName);
    readText(b, kOffNumber, o.szSearchNumber);
    readText(b, kOffNote, o.szSearchNote);
    return o;
}

ReportOptionsBlock ReportOptionsToBlock(const ReportOptions& o)
{
    ReportOptionsBlock b{};
    writeU32(b, kOffMerge, o.idMerge);
    writeU32(b, kOffSort, o.idSort);
    writeU32(b, kOffDateFilter, o.idDateFilter);
    writeU32(b, kOffCallFilter, o.idCallFilter);
    writeDate(b, kOffFrom, o.dateFrom);
    writeDate(b, kOffThru, o.dateThru);
    std::memcpy(b.data() + kOffName, o.szSearchName, kSearchTextBytes);
    std::memcpy(b.data() + kOffNumber, o.szSearchNumber, kSearchTextBytes);
    std::memcpy(b.data() + kOffNote, o.szSearchNote, kSearchTextBytes);
    return b;
}

ReportOptions CurrentReportOptions() { return ReportOptionsFromBlock(settings().RptOpts); }

void SetCurrentReportOptions(const ReportOptions& options) { settings().RptOpts = ReportOptionsToBlock(options); }

void SetSearchText(char (&field)[kSearchTextBytes], const QString& text)
{
    QString cut = text;
    QByteArray utf8;
    for (int max = 31;; --max) {
        // At most 31 characters, fewer when they need more bytes than the field holds.
        cut = text.left(max);
        if (cut.size() && cut.back().isHighSurrogate())
            cut.chop(1);
        utf8 = cut.toUtf8();
        if (utf8.size() < kSearchTextBytes)
            break;
    }
    std::memset(field, 0, kSearchTextBytes);
    std::memcpy(field, utf8.constData(), size_t(utf8.size()));
}

bool ContainsText(QStringView field, QStringView search)
{
    if (field.isEmpty() || search.isEmpty() || search.size() > field.size())
        return false;
    return field.contains(search, Qt::CaseInsensitive);
}

bool IsCallVisible(const CallRecord& call, const ReportOptions& o, const DATETIME& today)
{
    if (call.fDeleted)
        return false;
    if (o.idMerge == kMergeInbound && call.iLog != kInboundLog)
        return false;
    if (o.idMerge == kMergeOutbound && call.iLog != kOutboundLog)
        return false;
    if (o.idDateFilter == kDatesRange) {
        if (o.dateFrom.year && dateOrder(call.date, o.dateFrom) < 0)
            return false;
        if (o.dateThru.year && dateOrder(call.date, o.dateThru) > 0)
            return false;
    } else if (o.idDateFilter == kDatesToday) {
        const CDATE now{today.day, today.month, today.year};
        if (dateOrder(call.date, now) != 0)
            return false;
    }
    if (o.idCallFilter == kCallsCallback && call.fNoCallback)
        return false;
    if (o.idCallFilter == kCallsCompleted && !call.fNoCallback)
        return false;
    return passesSearch(call.pszName, o.szSearchName) && passesSearch(call.pszNumber, o.szSearchNumber) &&
        passesSearch(call.pszNote, o.szSearchNote);
}

bool IsCallVisible(const CallRecord& call) { return IsCallVisible(call, CurrentReportOptions(), clock().now()); }

int CompareTextsIgnoringCase(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    // One pass over the bytes: bytes that are the same on both sides decide nothing (many
    // calls share a name), plain ASCII is folded here, which is what numbers and most names
    // are. The first differing byte outside ASCII hands the rest, from the start of its
    // character, to Qt, so case folding of other letters stays consistent.
    size_t i = 0;
    for (;; ++i) {
        const auto cx = static_cast<unsigned char>(a[i]), cy = static_cast<unsigned char>(b[i]);
        if (cx == cy) {
            if (!cx)
                return 0;
            continue;
        }
        if (cx >= 0x80 || cy >= 0x80)
            break;
        const int lx = cx >= 'A' && cx <= 'Z' ? cx + 32 : cx;
        const int ly = cy >= 'A' && cy <= 'Z' ? cy + 32 : cy;
        if (lx != ly)
            return sign(lx - ly);
    }
    // Back to the first byte of the character (continuation bytes are 10xxxxxx). The bytes
    // before i are the same on both sides or ASCII letters that differ only in case.
    const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (i > 0 && (continues(a[i]) || continues(b[i])))
        --i;
    return sign(QString::compare(QString::fromUtf8(a + i), QString::fromUtf8(b + i), Qt::CaseInsensitive));
}

int16_t CompareDateTime(const CallRecord& a, const CallRecord& b)
{
    const int d = dateOrder(a.date, b.date);
    return int16_t(d ? d : timeOrder(a.timeStart, b.timeStart));
}

int16_t CompareName(const CallRecord& a, const CallRecord& b)
{
    // The keys in the records decide most comparisons without reading the texts.
    int n = CompareTextSortKeys(a.ullNameKey, b.ullNameKey);
    if (n == kKeysUndecided)
        n = CompareTextsIgnoringCase(a.pszName, b.pszName);
    return n ? int16_t(n) : CompareDateTime(a, b);
}

int16_t CompareNumber(const CallRecord& a, const CallRecord& b)
{
    int n = CompareTextSortKeys(a.ullNumberKey, b.ullNumberKey);
    if (n == kKeysUndecided)
        n = CompareTextsIgnoringCase(a.pszNumber, b.pszNumber);
    return n ? int16_t(n) : CompareName(a, b);
}

CallComparison ComparisonForSort(uint32_t idSort)
{
    switch (idSort) {
    case kSortName: return CompareName;
    case kSortNumber: return CompareNumber;
    default: return CompareDateTime;
    }
}

bool OptionsChanged(const ReportOptions& copy, const ReportOptions& o)
{
    if (o.idMerge != copy.idMerge || o.idDateFilter != copy.idDateFilter || o.idCallFilter != copy.idCallFilter)
        return true;
    if (std::strcmp(o.szSearchName, copy.szSearchName) || std::strcmp(o.szSearchNumber, copy.szSearchNumber) ||
        std::strcmp(o.szSearchNote, copy.szSearchNote))
        return true;
    return o.idDateFilter == kDatesRange &&
        (dateOrder(o.dateFrom, copy.dateFrom) != 0 || dateOrder(o.dateThru, copy.dateThru) != 0);
}

std::optional<CDATE> ParseFilterDate(QStringView text, DateField field, const DATETIME& today,
                                     const CountrySettings& country)
{
    const QList<Token> t = tokenize(text);
    if (t.isEmpty())
        return CDATE{};
    int day = today.day, month = today.month, year = today.year;
    const bool dayFirst = country.fsDateFmt == 1;
    if (t.size() == 1 && t[0].digits) {
        day = numberOf(t[0]);
    } else if (t.size() == 1) {
        month = monthFromName(t[0].text);
        if (!month)
            return std::nullopt;
        day = field == DateField::From ? 1 : lastDayOfMonth(month, year);
    } else if (t.size() == 2 && t[0].digits && t[1].digits) {
        day = numberOf(t[dayFirst ? 0 : 1]);
        month = numberOf(t[dayFirst ? 1 : 0]);
    } else if (t.size() == 2 && t[0].digits != t[1].digits) {
        const Token& digits = t[0].digits ? t[0] : t[1];
        month = monthFromName(t[0].digits ? t[1].text : t[0].text);
        if (!month)
            return std::nullopt;
        day = numberOf(digits);
    } else if (t.size() == 3 && t[0].digits && t[1].digits && t[2].digits) {
        const int a = numberOf(t[0]), b = numberOf(t[1]), c = numberOf(t[2]);
        switch (country.fsDateFmt) {
        case 1:
            day = a;
            month = b;
            year = c;
            break;
        case 2:
            year = a;
            month = b;
            day = c;
            break;
        default:
            month = a;
            day = b;
            year = c;
            break;
        }
        if (year < 100)
            year += 1900;
    } else {
        return std::nullopt;
    }
    if (DateToDayNumber(month, day, year) < 0 || year > 65535)
        return std::nullopt;
    return CDATE{uint8_t(day), uint8_t(month), uint16_t(year)};
}

} // namespace telyx
