// The Settings dialog (template 3000): the file names, the modem's port and commands, and the
// DTR choice. OK puts the fields into the settings in memory (the profile file is written at
// exit); Cancel and closing change nothing.
#pragma once

#include "core/profile.h"
#include "ui/template_dialog.h"

namespace telyx::ui {

class SettingsDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 3000;
    static constexpr int kIdInLog = 3001;
    static constexpr int kIdOutLog = 3002;
    static constexpr int kIdMacros = 3003;
    static constexpr int kIdFaxworks = 3004;
    static constexpr int kIdDevice = 3005;
    static constexpr int kIdMdmInit = 3006;
    static constexpr int kIdMdmDial = 3007;
    static constexpr int kIdMdmHang = 3008;
    static constexpr int kIdDropDtr = 3009;

    SettingsDialog(Settings& settings, QWidget* owner);

protected:
    void onCommand(int id) override;

private:
    void storeFields();

    Settings& settings_;
};

// Runs the dialog modally: 1 after OK, 0 after Cancel or closing.
int RunSettingsDialog(QWidget* owner, Settings& settings);

} // namespace telyx::ui
