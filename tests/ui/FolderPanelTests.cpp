// The desktop's folder panel as the application shows it: Qt's own dialog, in French down to
// the type of each folder, opening in the folder asked for when it is there and otherwise in
// the user's home, whatever the working directory.
#include "ui/QtFolderPicker.h"
#include "ui/QtTranslations.h"

#include "support/TemporaryFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace lumaro::testing {
namespace {

    // A ceiling in milliseconds, not a delay: the wait ends as soon as its condition holds, so
    // only a failing run spends the whole 30 seconds.
    constexpr int listingWaitMs = 30000;

    class FolderPanelTest : public ::testing::Test {
    protected:
        // Puts the translators on the application object, which every test in the process shares.
        // TearDown finds them again as that object's children.
        void SetUp() override { ui::installQtTranslations(*QCoreApplication::instance()); }
        void TearDown() override
        {
            // The working directory belongs to the whole process, so a test that moved it would
            // otherwise move it for the tests that follow.
            QDir::setCurrent(workingDirectory_);
            for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
                // Taken out of the application before being deleted, so that the next SetUp starts
                // from an untranslated application instead of stacking a second set on this one.
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        }

        // Opens the panel for that request, hands the open dialog to look, then cancels it.
        std::optional<std::filesystem::path> openPanel(const std::optional<std::filesystem::path>& startingAt,
            const std::function<void(QFileDialog&)>& look)
        {
            bool looked = false;
            // Queued before chooseFolder, which returns only once the dialog is closed. The timer
            // therefore fires inside the dialog's own event loop, while this function is still
            // waiting below, and the locals it captures by reference are still alive.
            QTimer::singleShot(0, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                        look(*dialog);
                        looked = true;
                        // A failed ASSERT inside look returns from look alone, so this line still
                        // runs and lets chooseFolder come back.
                        dialog->reject();
                    }
            });
            QtFolderPicker picker;
            auto chosen = picker.chooseFolder(startingAt);
            EXPECT_TRUE(looked) << "no panel was shown";
            return chosen;
        }

        const std::filesystem::path home = std::getenv("HOME");

    private:
        // Taken when the fixture is built, before the test body has a chance to change directory.
        QString workingDirectory_ = QDir::currentPath();
    };

    TEST_F(FolderPanelTest, QtsTranslationsCoverTheWordsOfThePanel)
    {
        // A lookup matches on context, source and disambiguation together, so "Folder" is found
        // only with its "All other platforms" remark. A lookup that finds nothing gives back the
        // source text, so a missing entry fails here showing the English word.
        struct Case {
            const char* context;
            const char* source;
            const char* disambiguation;
            const char* french;
        };
        // The panel's column headers, the type of a folder in its list, its labels and buttons.
        const Case cases[] = {
            { "QFileSystemModel", "Name", nullptr, "Nom" },
            { "QFileSystemModel", "Date Modified", nullptr, "Dernière modification" },
            { "QAbstractFileIconProvider", "Folder", "All other platforms", "Dossier" },
            { "QFileDialog", "Look in:", nullptr, "Voir dans :" },
            { "QPlatformTheme", "Cancel", nullptr, "Annuler" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            EXPECT_EQ(
                QCoreApplication::translate(c.context, c.source, c.disambiguation).toStdString(), c.french);
        }
    }

    TEST_F(FolderPanelTest, TheListNamesTheTypeOfAFolderInFrenchAndCancellingChoosesNothing)
    {
        const std::filesystem::path inside = home / "Factures";
        std::filesystem::create_directories(inside);
        const auto chosen = openPanel(home, [&](QFileDialog& dialog) {
            auto* model = dialog.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            // Asking for the index by path makes the model take in this folder, even if the view
            // has not listed it yet.
            const QModelIndex folder = model->index(QString::fromStdString(inside.string()));
            ASSERT_TRUE(folder.isValid());
            // Column 2 of the file system model is the type, after the name (0) and the size (1).
            const QModelIndex type = folder.siblingAtColumn(2);
            // The type is gathered off the interface thread; it lands when the listing is done.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return type.data().toString() == QStringLiteral("Dossier"); }, listingWaitMs))
                << type.data().toString().toStdString();
            EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nom"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
            // Unlike "Annuler", this is no translation of Qt's word: the accepting button carries
            // the application's own verb.
            EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("Surveiller"));
        });
        EXPECT_FALSE(chosen.has_value());
        std::filesystem::remove(inside);
    }

    TEST_F(FolderPanelTest, OpensInTheFolderAskedForWhenItIsThereElseInTheHomeNeverTheWorkingDirectory)
    {
        const TemporaryFolder elsewhere;
        // Moves away from the home first, so that a panel falling back on the working directory
        // would show a folder none of the cases expects.
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(elsewhere.path().string())));
        const std::filesystem::path desktop = home / "Bureau";
        std::filesystem::create_directories(desktop);
        struct Case {
            const char* label;
            std::optional<std::filesystem::path> startingAt;
            std::filesystem::path expected;
        };
        // Only "Bureau" is created above. "Desktop" is asked for but does not exist, so
        // startFolder has to answer with the home, as it does for no request at all.
        const Case cases[] = {
            { "a folder that is there", desktop, desktop },
            { "a user folder that was never made", home / "Desktop", home },
            { "no folder asked for", std::nullopt, home },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // The choice is checked twice: as startFolder computes it, then as the open dialog
            // really shows it, which would catch a picker that ignored the computed folder.
            EXPECT_EQ(QtFolderPicker::startFolder(c.startingAt), c.expected);
            openPanel(c.startingAt, [&](QFileDialog& dialog) {
                EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()), c.expected);
            });
        }
        std::filesystem::remove(desktop);
    }

} // namespace
} // namespace lumaro::testing
