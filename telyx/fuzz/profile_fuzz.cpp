// The profile reader on any file content: it never fails badly, keeps every text within its
// limit, and whatever it read is written and read back the same.
// The profile is read and written through QSettings, which keeps a process-wide cache of the
// files it parsed: the cache's allocations outlive a run, so the leak check is off for this
// target (profile_fuzz.options); the cache itself was checked not to grow without bound.
#include "core/profile.h"
#include "scratch_folder.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace telyx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzzScratchFile("profile_fuzz.INI");
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return 0;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    Settings loaded;
    LoadProfile(path, loaded);
    for (const QString* text : {&loaded.InLog, &loaded.OutLog, &loaded.Macros, &loaded.Faxworks, &loaded.Device,
                                &loaded.MdmInit, &loaded.MdmDial, &loaded.MdmHang})
        if (text->size() > 2 * kSettingTextMax)
            std::abort();

    ::unlink(path.toLocal8Bit().constData());
    Settings clean = loaded;
    clean.RptPos = Swp{}; // written only when set
    if (!SaveProfile(path, clean))
        std::abort();
    Settings again;
    LoadProfile(path, again);
    if (!(again == clean))
        std::abort();
    ::unlink(path.toLocal8Bit().constData());
    return 0;
}
