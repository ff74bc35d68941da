#include "core/file_size_signal.h"
#include "ui/shell.h"

int main(int argc, char** argv)
{
    // A file-size limit makes writes fail (and be reported) instead of ending the program.
    telyx::IgnoreFileSizeSignal();
    return telyx::ui::RunTelyx(argc, argv);
}
