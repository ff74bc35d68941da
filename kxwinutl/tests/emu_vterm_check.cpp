// The VT100 emulation against libvterm: for streams where both mean to do the same (cursor
// movement, scrolling regions with origin mode, insert and delete of lines and characters,
// erase, pending wrap, save and restore of the cursor, tab stops) the characters on screen and
// the cursor position must match. Where this emulation differs from libvterm on purpose, the
// last test states both behaviours.
#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <sstream>

using emutest::Terminal;

namespace {

constexpr int kRows = 10;
constexpr int kCols = 20;

std::string utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

class Reference {
public:
    Reference() : vt(vterm_new(kRows, kCols))
    {
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Reference() { vterm_free(vt); }
    void feed(std::string_view bytes)
    {
        // libvterm fails on very large single writes: a few kilobytes at a time.
        for (size_t at = 0; at < bytes.size(); at += 4096) {
            std::string_view part = bytes.substr(at, 4096);
            vterm_input_write(vt, part.data(), part.size());
        }
    }
    std::string row(int r) const
    {
        std::string text;
        for (int c = 0; c < kCols; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            text += utf8(cell.chars[0] ? cell.chars[0] : ' ');
        }
        return text;
    }
    std::pair<int, int> cursor() const
    {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return {pos.row, pos.col};
    }

private:
    VTerm* vt;
    VTermScreen* screen;
};

// Both screens as text side by side where they differ; empty when they agree.
std::string compare(std::string_view stream)
{
    Terminal ours(EMU_VT100, kRows, kCols);
    Reference ref;
    ours.feed(stream);
    ref.feed(stream);
    std::ostringstream diff;
    for (int r = 0; r < kRows; ++r)
        if (ours.row(uint16_t(r)) != ref.row(r))
            diff << "row " << r << ": ours |" << ours.row(uint16_t(r)) << "| libvterm |" << ref.row(r) << "|\n";
    uint16_t row = 0, col = 0;
    EmuGetCurs(ours.emu, &row, &col);
    if (std::pair<int, int>(row, col) != ref.cursor())
        diff << "cursor: ours " << row << "," << col << " libvterm " << ref.cursor().first << "," << ref.cursor().second
             << "\n";
    return diff.str();
}

std::string text(int n, char first = 'a')
{
    char base = first >= 'a' ? 'a' : 'A';
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char(base + (first - base + i) % 26);
    return s;
}

std::string fill()
{
    std::string s;
    for (int r = 0; r < kRows; ++r)
        s += "\x1b[" + std::to_string(r + 1) + ";1H" + text(kCols - 1, char('A' + r));
    return s;
}

struct Stream {
    const char* name;
    std::string bytes;
};

class Agree : public testing::TestWithParam<Stream> { };

TEST_P(Agree, SameScreenAndCursor) { EXPECT_EQ(compare(GetParam().bytes), ""); }

const Stream kStreams[] = {
    {"cursor_moves",
     "\x1b[5;5Hx\x1b[2Ay\x1b[3Bz\x1b[4Cw\x1b[2Dv\x1b[99Au\x1b[99Bt\x1b[99Cs\x1b[99Dr"
     "\x1b[0;0Hq\x1b[3;17fp\x1b[;5Ho\x1b[12H\x1b[A\x1b[0Cn"},
    {"cursor_report_free_edges", "\x1b[10;20H\x1b[C\x1b[B\x1b[1;1H\x1b[D\x1b[A*"},
    {"text_and_newlines", "hello\r\nworld\r\n\r\n" + text(45) + "\r\nend"},
    {"scroll_at_bottom", text(kRows * 3 * 7) + std::string("\r\n") + "x\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\ny"},
    {"region_scroll", fill() + "\x1b[3;7r\x1b[7;1H\n\n\nnew\x1b[3;1H\x1bM\x1bMrev\x1b[r"},
    {"region_origin_mode",
     fill() +
         "\x1b[2;6r\x1b[?6h\x1b[1;1Ho\x1b[9;9Hb\x1b[3;3H\x1b[5Bd\x1b[9Au"
         "\x1b[?6l\x1b[1;1Ht"},
    {"region_index_nextline",
     fill() +
         "\x1b[4;8r\x1b[8;3H\x1b"
         "D\x1b"
         "D\x1b"
         "E\x1b[4;3H\x1b"
         "M\x1b"
         "Mq"},
    {"insert_delete_lines",
     fill() +
         "\x1b[3;8r\x1b[4;1H\x1b[2L\x1b[6;1H\x1b[M\x1b[3;1H\x1b[9L\x1b[r"
         "\x1b[1;1H\x1b[3M\x1b[10;1H\x1b[L"},
    {"insert_delete_chars",
     fill() +
         "\x1b[2;5H\x1b[3@\x1b[3;5H\x1b[4P\x1b[4;1H\x1b[99P\x1b[5;19H\x1b[9@"
         "\x1b[6;20H\x1b[P\x1b[7;1H\x1b[@"},
    {"insert_mode", fill() + "\x1b[2;3H\x1b[4hXYZ\x1b[4lW\x1b[3;19H\x1b[4hQR\x1b[4l"},
    {"erase", fill() + "\x1b[3;5H\x1b[K\x1b[4;5H\x1b[1K\x1b[5;5H\x1b[2K\x1b[7;10H\x1b[J\x1b[2;4H\x1b[1J"},
    {"erase_in_region_below_cursor", fill() + "\x1b[5;5H\x1b[0J"},
    {"pending_wrap", "\x1b[1;18Habc\x1b[1;20Hd\x1b[2;19Hefg\x1b[10;19Hhij"},
    {"pending_wrap_then_cr_and_moves", "\x1b[1;19Hab\rX\x1b[2;19Hcd\x1b[Ce\x1b[3;19Hfg\x1b[1;1Hh"},
    {"pending_wrap_in_region", "\x1b[2;4r\x1b[4;18Habcdef"},
    {"pending_wrap_through_lf_vt_ff_at_the_bottom",
     "\x1b[10;1H" + text(kCols) + "\nX\x1b[10;1H" + text(kCols) + "\x0b\x0cY"},
    {"pending_wrap_through_ind_at_the_region_bottom",
     fill() + "\x1b[3;6r\x1b[6;1H" + text(kCols) +
         "\x1b"
         "DX"},
    {"pending_wrap_through_ri_at_the_region_top", fill() + "\x1b[3;6r\x1b[3;1H" + text(kCols) + "\x1bMX"},
    {"pending_wrap_through_ri_at_the_top", "\x1b[1;1H" + text(kCols) + "\x1bMX"},
    {"pending_wrap_on_the_last_row_below_the_region", fill() + "\x1b[1;5r\x1b[10;1H" + text(kCols) + "\nX"},
    {"pending_wrap_ended_by_lf_ri_nel_in_mid_window",
     "\x1b[4;1H" + text(kCols) + "\nX\x1b[6;1H" + text(kCols) + "\x1bMY\x1b[8;1H" + text(kCols) +
         "\x1b"
         "EZ"},
    {"autowrap_off", "\x1b[?7l\x1b[1;17Habcdefgh\x1b[?7h\x1b[2;19Hijk"},
    {"save_restore",
     "\x1b[3;4H\x1b[1mab\x1b"
     "7\x1b[8;8Hcd\x1b"
     "8ef\x1b[2;2H\x1b"
     "7\x1b[5;5H\x1b"
     "8g"},
    {"save_restore_in_origin_mode",
     "\x1b[3;8r\x1b[?6h\x1b[2;3H\x1b"
     "7\x1b[4;4H\x1b"
     "8x"},
    {"tab_stops",
     "\ta\tb\tc\td\r\n\x1b[1;4H\x1bH\x1b[3;1H\tx\ty\x1b[1;9H\x1b[g\x1b[4;1H\tz\t!"
     "\x1b[3g\x1b[5;1H\t?"},
    {"tabs_at_the_right_edge", "\x1b[1;19H\ta\x1b[2;20H\tb"},
    {"backspace_and_cr", "abc\x08\x08x\r\ny\x08\x08z\r\x1b[5Cw"},
    {"line_drawing", "\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B q\x1b)0\x0etuvwn\x0fq"},
    {"alignment_pattern_is_not_compared_cursor", "\x1b[5;5H\x1b[2;3Hk"},
    {"controls_inside_sequences",
     "ab\x1b[2\rC*\x1b[\n3Dq\x1b[?\x08"
     "7lz"},
    {"line_feed_modes",
     "\x1b[20h\x1b[20l"
     "a\nb\x0b"
     "c\x0c"
     "d"},
};

INSTANTIATE_TEST_SUITE_P(Vt100, Agree, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<Stream>& info) { return info.param.name; });

// Random streams from sequences both terminals mean the same way.
TEST(AgreeRandom, GeneratedStreams)
{
    std::mt19937 rng(20261216);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 2000; ++round) {
        std::string s = fill();
        std::vector<size_t> ends;
        bool wholeRegion = true, origin = false;
        for (int op = 0; op < 60; ++op) {
            ends.push_back(s.size());
            switch (pick(18)) {
            case 0:
                s += "\x1b[" + std::to_string(1 + pick(kRows + 2)) + ";" + std::to_string(1 + pick(kCols + 2)) + "H";
                break;
            case 1: // libvterm moves up and down across the region's edges without origin mode
                s += "\x1b[" + std::to_string(pick(5)) + ((wholeRegion || origin) ? "ABCD"[pick(4)] : "CD"[pick(2)]);
                break;
            case 2: s += text(1 + pick(25), char('a' + pick(26))); break;
            case 3: s += "\r\n"; break;
            case 4:
                if (pick(3) == 0) {
                    s += "\x1b[r";
                    wholeRegion = true;
                } else {
                    int top = 1 + pick(kRows - 1), bottom = top + 1 + pick(kRows - top);
                    s += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
                    wholeRegion = false;
                }
                break;
            case 5:
                origin = pick(2);
                s += origin ? "\x1b[?6h\x1b[H" : "\x1b[?6l\x1b[H";
                break;
            case 6: // libvterm ignores these outside the region: only with the whole window
                if (wholeRegion)
                    s += "\x1b[" + std::to_string(pick(4)) + "LMP@"[pick(4)];
                break;
            case 7: // erase in display stops at the region's edges here: whole window only
                if (pick(2))
                    s += "\x1b[" + std::to_string(pick(3)) + "K";
                else
                    s += "\x1b[r\x1b[" + std::to_string(1 + pick(kRows)) + ";" + std::to_string(1 + pick(kCols)) +
                        "H\x1b[" + std::to_string(pick(2)) + "J";
                break;
            case 8: s += "\x1b[2K"; break;
            case 9: // libvterm's restore keeps the origin mode and the pending wrap: save
                    // and restore in one go, away from the pending-wrap position
                s += "\x1b[C\x1b[D\x1b"
                     "7\x1b[" +
                    std::to_string(1 + pick(kRows)) + ";" + std::to_string(1 + pick(kCols)) + "H" + text(pick(30)) +
                    "\x1b[C\x1b[D\x1b"
                    "8";
                break;
            case 10: s += "\t"; break;
            case 11: s += pick(2) ? "\x1bH" : "\x1b[g"; break;
            case 12: // also from a pending wrap: kept at a margin that scrolls
                s += pick(2) ? "\x1b"
                               "D"
                             : "\x1b"
                               "M";
                break;
            case 13:
                s += "\x1b"
                     "E";
                break;
            case 14: // libvterm wraps from a pending position even with wrap turned off
                s += pick(3) ? "\x1b[C\x1b[D\x1b[?7h" : "\x1b[C\x1b[D\x1b[?7l";
                break;
            case 15: s += pick(2) ? "\x1b[4h" : "\x1b[4l"; break;
            case 16: s += "\x08\n\x0b\x0c"[pick(4)]; break; // BS, or a line feed in one of its three forms
            case 17:
                s += "\x1b[" + std::to_string(1 + pick(kRows)) + ";" + std::to_string(kCols - pick(3)) + "H" +
                    text(1 + pick(4));
                break;
            }
        }
        ends.push_back(s.size());
        std::string diff = compare(s);
        if (!diff.empty()) {
            // Show the shortest prefix of whole operations that already differs.
            size_t before = 0;
            for (size_t end : ends) {
                if (!compare(s.substr(0, end)).empty()) {
                    s.resize(end);
                    diff = compare(s);
                    break;
                }
                before = end;
            }
            Reference ref;
            ref.feed(s.substr(0, before));
            diff += "libvterm before the last operation:\n";
            for (int r = 0; r < kRows; ++r)
                diff += "|" + ref.row(r) + "|\n";
            std::string shown;
            for (char c : s)
                shown += c == '\x1b' ? std::string("\\e")
                    : c == '\r'      ? std::string("\\r")
                    : c == '\n'      ? std::string("\\n")
                    : c == '\t'      ? std::string("\\t")
                                     : std::string(1, c);
            ADD_FAILURE() << "round " << round << "\n" << diff << shown;
            break;
        }
    }
}

// Where this emulation means something else than libvterm. Each case states both results.
TEST(IntendedDifferences, StatedBothWays)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string ours; // compare() output: the rows and cursor that differ
    } cases[] = {
        {"ED 2 also homes the cursor", "\x1b[5;5Hx\x1b[2J", "cursor: ours 0,0 libvterm 4,5\n"},
        {"origin mode does not move the cursor by itself", "\x1b[3;6r\x1b[5;5H\x1b[?6h",
         "cursor: ours 4,4 libvterm 2,0\n"},
        {"one value alone gives the region from the first row to it", "\x1b[4r\x1b[4;1H\nx",
         "row 3: ours |x                   | libvterm |                    |\n"
         "row 4: ours |                    | libvterm |x                   |\n"
         "cursor: ours 3,1 libvterm 4,1\n"},
        {"cursor up and down stop at the region's edges also without origin mode", "\x1b[2;5r\x1b[3;1H\x1b[9B",
         "cursor: ours 4,0 libvterm 9,0\n"},
        {"erase in display stops at the region's last row", "\x1b[10;1Hz\x1b[2;5r\x1b[1;1H\x1b[1;2H\x1b[J",
         "row 9: ours |z                   | libvterm |                    |\n"},
        {"restoring the cursor restores origin mode",
         "\x1b[3;8r\x1b[?6h\x1b"
         "7\x1b[?6l\x1b[1;1H\x1b"
         "8\x1b[1;1Hy",
         "row 0: ours |                    | libvterm |y                   |\n"
         "row 2: ours |y                   | libvterm |                    |\n"
         "cursor: ours 2,1 libvterm 0,1\n"},
        {"characters are inserted and deleted also outside the region", "abc\x1b[3;5r\x1b[1;1H\x1b[P",
         "row 0: ours |bc                  | libvterm |abc                 |\n"},
        {"turning automatic wrap off ends a pending wrap", "\x1b[1;20Ha\x1b[?7lb",
         "row 0: ours |                   b| libvterm |                   a|\n"
         "row 1: ours |                    | libvterm |b                   |\n"
         "cursor: ours 0,19 libvterm 1,1\n"},
        {"DEL and bytes from 128 up are glyphs", "a\x7f\xc4",
         "row 0: ours |a⌂─                 | libvterm |aD                  |\n"
         "cursor: ours 0,3 libvterm 0,2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare(c.bytes), c.ours);
    }
}

} // namespace
