// The program's save-as dialog, the real one: it starts with the suggested name in that name's
// folder, and asks before it replaces an existing file.
#include "ui/save_file_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace telyx::ui;

namespace {

template <class W>
W* waitForModal(int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            return w;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

QLineEdit* nameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Runs `steps` on the file dialog once it is open.
void whenFileDialogOpens(std::function<void(QFileDialog*)> steps)
{
    QTimer::singleShot(0, [steps] {
        QFileDialog* dialog = waitForModal<QFileDialog>();
        if (!dialog) {
            ADD_FAILURE() << "the file dialog did not open";
            return;
        }
        steps(dialog);
    });
}

} // namespace

TEST(SaveFileDialogTest, StartsWithTheSuggestedNameInItsFolder)
{
    QTemporaryDir dir;
    const QString suggested = dir.filePath(QStringLiteral("calls.csv"));
    std::string shownName;
    std::string shownFolder;
    bool confirms = false;
    whenFileDialogOpens([&](QFileDialog* dialog) {
        ASSERT_NE(nameField(dialog), nullptr);
        shownName = nameField(dialog)->text().toStdString();
        shownFolder = dialog->directory().absolutePath().toStdString();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->reject();
    });
    EXPECT_TRUE(AskSaveFileName(nullptr, QStringLiteral("Select Export File"), suggested).isEmpty());
    EXPECT_EQ(shownName, "calls.csv");
    EXPECT_EQ(shownFolder, QDir(dir.path()).absolutePath().toStdString());
    EXPECT_TRUE(confirms);
}

TEST(SaveFileDialogTest, AsksBeforeReplacingAFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    bool asked = false;
    whenFileDialogOpens([&](QFileDialog* dialog) {
        // Save on the existing file: the question comes; No keeps the dialog open.
        QTimer::singleShot(0, [&asked, dialog] {
            auto* question = waitForModal<QMessageBox>();
            asked = question != nullptr;
            if (question) {
                QAbstractButton* no = question->button(QMessageBox::No);
                if (no)
                    no->click();
                else
                    question->reject();
            }
            QTimer::singleShot(0, [dialog] {
                EXPECT_TRUE(dialog->isVisible()) << "No leaves the file dialog open";
                dialog->reject();
            });
        });
        QTest::keyClick(nameField(dialog), Qt::Key_Return);
    });
    EXPECT_TRUE(AskSaveFileName(nullptr, QStringLiteral("Print to PDF file"), existing).isEmpty());
    EXPECT_TRUE(asked);
}
