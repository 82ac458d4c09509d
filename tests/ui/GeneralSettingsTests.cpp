// The general tab on a real coordinator: the login entry written and removed (and a failure
// to write it), notifications, the model's status with its re-check, and the model server's
// address and name, refused unless the address is this computer's.
#include "ui/SettingsFixture.h"

#include "support/LoopbackHttpServer.h"
#include "support/OpenAiAnswers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

namespace lumaro::testing {
namespace {

// The longest a status change may take, in milliseconds; a wait ends as soon as the signal
// arrives.
constexpr int statusWaitMs = 30000;

class GeneralSettingsTest : public SettingsFixture {
protected:
    // Chooses the tab before opening, so the window comes up on it. A test may call this again to
    // get a new window, and must then look its widgets up again.
    void openGeneral()
    {
        coordinator.model().setSettingsTab("general");
        open();
    }
    // Types text into a field and submits it with Return.
    void submit(const char* objectName, const std::string& text)
    {
        auto* field = child<QLineEdit>(*window, objectName);
        // With the old text selected, the first key typed replaces it; otherwise the new text
        // would be added to what the field already holds.
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Checks the whole status block at once. The available label goes with one state; the
    // unavailable label, the fallback note and the re-check button go with the other; the closing
    // line must show in both. So modelShows(false) is a full check of its own, not the opposite of
    // modelShows(true).
    [[nodiscard]] bool modelShows(bool available) const
    {
        return shown(child(*window, "modelAvailable")) == available
            && shown(child(*window, "modelUnavailable")) == !available
            && shown(child(*window, "modelFallbackNote")) == !available
            && shown(child(*window, "recheckModel")) == !available && shown(child(*window, "modelClosing"));
    }
};

TEST_F(GeneralSettingsTest, LoginStartWritesAndRemovesTheAutostartEntry)
{
    openGeneral();
    auto* launch = child<QCheckBox>(*window, "launchAtLogin");
    EXPECT_FALSE(launch->isChecked());
    toggle(launch);
    ASSERT_TRUE(std::filesystem::exists(autostartFile()));
    EXPECT_TRUE(autostart.isRegistered());
    std::stringstream entry;
    entry << std::ifstream(autostartFile()).rdbuf();
    // The line breaks on both sides pin the entire Exec line, so an extra argument or missing
    // quotes around the program would fail.
    EXPECT_NE(entry.str().find("\nExec=\"/usr/bin/lumaro\"\n"), std::string::npos) << entry.str();
    EXPECT_NE(entry.str().find("Type=Application"), std::string::npos);

    // A new window reads the entry that is there.
    openGeneral();
    // Looked up again because the earlier pointer belongs to the previous window.
    launch = child<QCheckBox>(*window, "launchAtLogin");
    EXPECT_TRUE(launch->isChecked());
    toggle(launch);
    EXPECT_FALSE(std::filesystem::exists(autostartFile()));
    EXPECT_FALSE(coordinator.model().lastError().has_value());
}

TEST_F(GeneralSettingsTest, AnEntryThatCannotBeWrittenReachesTheErrorTextAndTheSwitchGoesBack)
{
    // A regular file where the autostart folder should be: no user can make the folder.
    std::filesystem::create_directories(autostartFile().parent_path().parent_path());
    // The folder above is created first, since opening a file for writing does not create its
    // parents.
    std::ofstream(autostartFile().parent_path()) << "pas un dossier";
    openGeneral();
    auto* launch = child<QCheckBox>(*window, "launchAtLogin");
    toggle(launch);
    EXPECT_FALSE(launch->isChecked());
    ASSERT_TRUE(coordinator.model().lastError().has_value());
    // The reason is French and names no path.
    EXPECT_EQ(*coordinator.model().lastError(),
        "Ouverture à la connexion impossible : le dossier des programmes lancés à la connexion ne peut "
        "pas être créé.");
    // The failed attempt must leave the obstacle as it was, neither deleted nor replaced by a
    // folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(autostartFile().parent_path()));
}

TEST_F(GeneralSettingsTest, NotificationsOfAutomaticRenamesAreStoredAtOnce)
{
    openGeneral();
    auto* notify = child<QCheckBox>(*window, "notifyAutomatic");
    EXPECT_TRUE(notify->isChecked());
    // The box starts checked, so the first toggle must store false and the second true; each is
    // read from the settings right after the click, with no save step.
    for (const bool expected : { false, true }) {
        toggle(notify);
        EXPECT_EQ(coordinator.settings().notifyAutomatic(), expected);
    }
}

TEST_F(GeneralSettingsTest, AnAvailableModelShowsTheGreenLabelAndNoRecheck)
{
    LoopbackHttpServer server([](const HttpRequest&) { return modelList({ "qwen2.5:3b" }); });
    coordinator.model().setModelEndpoint(server.origin() + "/v1");
    coordinator.model().refreshModelStatus();
    // Waits for the check to finish before the window opens, so the labels are read against a
    // settled status.
    QCoro::waitFor(coordinator.model().modelStatusChecked());
    ASSERT_TRUE(coordinator.model().modelStatus().isAvailable());
    openGeneral();
    EXPECT_TRUE(modelShows(true));
    EXPECT_EQ(child<QLabel>(*window, "modelAvailableText")->text(), QStringLiteral("Modèle local disponible"));
    EXPECT_EQ(child<QLabel>(*window, "modelClosing")->text(),
        QStringLiteral("Tout est traité sur cet ordinateur. Lumaro n'a pas accès au réseau."));
}

TEST_F(GeneralSettingsTest, AnUnavailableModelShowsItsReasonAndTheRecheckFollowsTheServer)
{
    LoopbackHttpServer server([](const HttpRequest&) { return loadingModel(); });
    coordinator.model().setModelEndpoint(server.origin() + "/v1");
    coordinator.model().refreshModelStatus();
    QCoro::waitFor(coordinator.model().modelStatusChecked());
    openGeneral();
    EXPECT_TRUE(modelShows(false));
    EXPECT_EQ(child<QLabel>(*window, "modelUnavailableText")->text(), QStringLiteral("Le modèle est en cours de chargement."));

    // Same server and same address, only the answer differs: the window can learn of it only by
    // asking again.
    server.setHandler([](const HttpRequest&) { return modelList({ "qwen2.5:3b" }); });
    // Watches from before the click, so the change it causes is recorded however soon it comes.
    QSignalSpy changed(&coordinator.model(), &AppModel::modelStatusChanged);
    QTest::mouseClick(child<QPushButton>(*window, "recheckModel"), Qt::LeftButton);
    ASSERT_TRUE(changed.wait(statusWaitMs));
    EXPECT_TRUE(modelShows(true));
}

TEST_F(GeneralSettingsTest, AnAddressElsewhereIsRefusedInlineAndNotStored)
{
    // Each fails differently: another machine on the local network, a public name, this computer
    // but over https, this computer with a scheme that is not HTTP, and text that is no address.
    const char* const refused[] = { "http://192.168.1.20:11434/v1", "http://example.com/v1", "https://127.0.0.1/v1",
        "ftp://127.0.0.1/v1", "n'importe quoi" };
    openGeneral();
    // Compared with whatever was stored at the start, so the test does not depend on the default
    // address.
    const std::string before = coordinator.settings().modelEndpoint();
    for (const char* endpoint : refused) {
        SCOPED_TRACE(endpoint);
        submit("modelEndpoint", endpoint);
        EXPECT_TRUE(shown(child(*window, "endpointMessage")));
        EXPECT_EQ(child<QLabel>(*window, "endpointMessage")->text(),
            QStringLiteral("Adresse refusée : seules les adresses de cet ordinateur sont acceptées."));
        EXPECT_EQ(coordinator.settings().modelEndpoint(), before);
        // Editing again takes the message away until the next submission.
        QTest::keyClick(child(*window, "modelEndpoint"), Qt::Key_Backspace);
        // This also matters to the next round: with the message gone, seeing it again proves that
        // the new address was refused too.
        EXPECT_FALSE(shown(child(*window, "endpointMessage")));
    }
}

TEST_F(GeneralSettingsTest, AnAddressInTheSettingsFileIsJudgedAtOpeningAsATypedOneWouldBe)
{
    struct Case {
        const char* stored;
        bool refused;
    };
    // The accepted ones cover both loopback forms, IPv4 and bracketed IPv6, and two different
    // ports.
    const Case cases[] = {
        { "http://192.168.1.20:11434/v1", true },
        { "http://example.com/v1", true },
        { "http://127.0.0.1:11434/v1", false },
        { "http://[::1]:8080/v1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Edited by hand: written to the file behind the coordinator's back, read at its next start.
        coordinator.settings().setModelEndpoint(c.stored);
        // The value gets in by way of a start, not through the field, so the check made on
        // submission never sees it.
        restart();
        openGeneral();
        // A refused address stays visible in the field, where the user can correct it; the message
        // below tells it from an accepted one.
        EXPECT_EQ(child<QLineEdit>(*window, "modelEndpoint")->text().toStdString(), c.stored);
        EXPECT_EQ(shown(child(*window, "endpointMessage")), c.refused);
        if (c.refused) {
            EXPECT_EQ(child<QLabel>(*window, "endpointMessage")->text(),
                QStringLiteral("Adresse refusée : seules les adresses de cet ordinateur sont acceptées."));
            // The refusal is the reason shown, not one that blames the computer.
            EXPECT_FALSE(shown(child(*window, "modelUnavailable")));
        }
    }
}

TEST_F(GeneralSettingsTest, StoringTheAddressOrTheNameChecksTheModelAgain)
{
    LoopbackHttpServer server([](const HttpRequest&) { return modelList({ "qwen2.5:3b" }); });
    // Starts from a known unavailable state, so that the server's good answer is a real change and
    // the signal has a reason to fire.
    makeModelUnavailable(coordinator);
    openGeneral();
    ASSERT_TRUE(modelShows(false));
    // One spy serves both waits below: each wait counts only the signals that arrive while it
    // runs, so the first change cannot satisfy the second.
    QSignalSpy changed(&coordinator.model(), &AppModel::modelStatusChanged);
    submit("modelEndpoint", server.origin() + "/v1");
    EXPECT_EQ(coordinator.settings().modelEndpoint(), server.origin() + "/v1");
    EXPECT_FALSE(shown(child(*window, "endpointMessage")));
    ASSERT_TRUE(changed.wait(statusWaitMs));
    EXPECT_TRUE(modelShows(true));

    // The server now loading the model: storing the name asks it again.
    server.setHandler([](const HttpRequest&) { return loadingModel(); });
    // The status goes from available to loading, a change that can come only from a new request to
    // the server.
    submit("modelName", "mistral");
    EXPECT_EQ(coordinator.settings().modelName(), "mistral");
    ASSERT_TRUE(changed.wait(statusWaitMs));
    EXPECT_TRUE(modelShows(false));
    EXPECT_EQ(child<QLabel>(*window, "modelUnavailableText")->text(), QStringLiteral("Le modèle est en cours de chargement."));
}

} // namespace
} // namespace lumaro::testing
