/*
 * Checks which files FileEligibility::check accepts, which reason it gives for a refusal, and
 * which reason wins when several apply. The fixture sends status calls through a fake that asks
 * the real file system first and then lays per-file overrides over the answer. Tests create real
 * files, add overrides or attributes, and pass the shared services to check(), where an empty
 * result means eligible. The remaining tests cover the text form of the reasons and the default
 * services.
 */
#include "files/FileEligibility.h"

#include "FakeFileOperations.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/xattr.h>

namespace lumaro {
namespace {

using FileEligibility::Rejection;

// Immutable flags need a capability and birth times cannot be set: the seam tells them.
struct StatusOverride {
    // Both flags are copied into the status even when false, so an override made only for a birth
    // time also clears any real flags.
    bool immutable = false;
    bool appendOnly = false;
    bool noBirthTime = false;
    // Applied after noBirthTime, so a value here wins if both are set.
    std::optional<std::int64_t> bornAt; // seconds since 1970
};

class FileEligibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The overrides are looked up at each call, so a test can add them after SetUp. The key is
        // the file name without its folder.
        files.onStatus = [this](const std::filesystem::path& path, FileStatus& out) -> std::optional<int> {
            const int error = FileOperations::system().status(path, out);
            const auto found = overrides.find(path.filename().string());
            // A failed status call is passed on untouched, so an override cannot make a missing
            // file appear to exist.
            if (error == 0 && found != overrides.end()) {
                out.immutable = found->second.immutable;
                out.appendOnly = found->second.appendOnly;
                if (found->second.noBirthTime)
                    out.born.reset();
                if (found->second.bornAt)
                    out.born = FileTime { *found->second.bornAt, 0 };
            }
            return error;
        };
        // The services hold a pointer to the fake, so both live in the fixture and last as long as
        // the test.
        services.files = &files;
        // Stands in for the type test: everything but .zip counts as supported, so a different
        // refusal has to come from another rule.
        services.canSummarize = [](const std::filesystem::path& url) { return url.extension() != ".zip"; };
    }
    // Sets the processed marker as a user attribute, without a terminating null. A failed
    // assertion here leaves only this helper, and the calling test goes on.
    void mark(const std::filesystem::path& file, std::string_view value)
    {
        ASSERT_EQ(::lsetxattr(file.c_str(), "user.com.lumaro.processed", value.data(), value.size(), 0), 0);
    }

    testing::TemporaryFolder folder;
    testing::FakeFileOperations files;
    std::map<std::string, StatusOverride> overrides;
    FileEligibility::Services services;
};

TEST_F(FileEligibilityTest, EveryRejectionInTheOrderOfTheTests)
{
    // Without user attributes mark() would fail and the processed cases could not be set up.
    if (!testing::supportsUserAttributes(folder.path()))
        GTEST_SKIP() << "the temporary file system keeps no user attributes";
    const std::int64_t t = 1'700'000'000; // earlier than the files' real modification times
    const auto notBefore = std::chrono::system_clock::time_point(std::chrono::seconds(t));
    const FileEligibility::Options plain {};
    const FileEligibility::Options genericOnly { true, std::nullopt };
    const FileEligibility::Options sinceT { false, notBefore };

    testing::writeFile(folder, "IMG_1234.jpg");
    testing::writeFile(folder, "Facture EDF mars.pdf");
    testing::writeFile(folder, "a.PART");
    testing::writeFile(folder, "b.Crdownload");
    testing::writeFile(folder, "c.wkdownload");
    std::filesystem::create_directory(folder / "dossier.pdf");
    std::filesystem::create_symlink(folder / "IMG_1234.jpg", folder / "lien.jpg");
    testing::writeFile(folder, "verrou.pdf");
    overrides["verrou.pdf"].immutable = true;
    testing::writeFile(folder, "journal.pdf");
    overrides["journal.pdf"].appendOnly = true;
    mark(testing::writeFile(folder, "archive.zip"), "x"); // the type test comes first
    // The extension passes the type test; it is the byte 0xFF, invalid in UTF-8, that makes this
    // name unsupported.
    testing::writeFile(folder, "nom-\xFF.pdf");
    // The value is deliberately not valid JSON: a marker counts because it is not empty, whatever
    // it contains.
    mark(testing::writeFile(folder, "fait.pdf"), "not json");
    mark(testing::writeFile(folder, "vide.pdf"), "");
    // Birth times 1, 2 and 3 seconds before T lie on both sides of the two-second allowance, with
    // the middle one exactly on it.
    for (auto [name, born] : { std::pair { "born-1.pdf", t - 1 }, { "born-2.pdf", t - 2 }, { "born-3.pdf", t - 3 } }) {
        testing::writeFile(folder, name);
        overrides[name].bornAt = born;
    }
    testing::writeFile(folder, "sans-naissance.pdf"); // no birth time: the modification time, now
    overrides["sans-naissance.pdf"].noBirthTime = true;

    // Several files break more than one rule, and the expected value shows which rule is tested
    // first. For example, x.tmp does not exist, yet it is reported as temporary. Changing the
    // order of the checks changes these results.
    const struct {
        const char* name;
        FileEligibility::Options options;
        std::optional<Rejection> expected;
    } cases[] = {
        { ".DS_Store", plain, Rejection::hidden }, // before any file-system access: it does not exist
        { ".IMG_1234.jpg.tmp", plain, Rejection::hidden },
        { "x.tmp", plain, Rejection::temporary }, // missing, but temporary first
        { "a.PART", plain, Rejection::temporary },
        { "b.Crdownload", plain, Rejection::temporary },
        { "c.wkdownload", plain, Rejection::temporary },
        { "absent.pdf", plain, Rejection::missing },
        { "dossier.pdf", plain, Rejection::notRegularFile },
        { "lien.jpg", plain, Rejection::notRegularFile },
        { "verrou.pdf", plain, Rejection::locked },
        { "journal.pdf", plain, Rejection::locked },
        { "archive.zip", plain, Rejection::unsupported },
        { "nom-\xFF.pdf", plain, Rejection::unsupported },
        { "fait.pdf", plain, Rejection::processed },
        { "vide.pdf", plain, std::nullopt }, // an empty value is no marker
        { "Facture EDF mars.pdf", plain, std::nullopt },
        { "Facture EDF mars.pdf", genericOnly, Rejection::notGeneric },
        { "IMG_1234.jpg", genericOnly, std::nullopt },
        { "born-1.pdf", sinceT, std::nullopt },
        { "born-2.pdf", sinceT, std::nullopt }, // not strictly earlier than T - 2 s
        { "born-3.pdf", sinceT, Rejection::tooOld },
        { "born-3.pdf", plain, std::nullopt }, // no date given: the birth time is not looked at
        { "sans-naissance.pdf", sinceT, std::nullopt },
        { "sans-naissance.pdf", FileEligibility::Options { false, std::chrono::system_clock::now() + std::chrono::hours(1) },
            Rejection::tooOld },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = FileEligibility::check(folder / c.name, c.options, services);
        // Comparing names rather than optionals makes a failure readable. "eligible" is not the
        // name of any rejection, so it cannot be mistaken for one.
        EXPECT_EQ(result ? FileEligibility::rawValue(*result) : "eligible",
            c.expected ? FileEligibility::rawValue(*c.expected) : "eligible");
    }
}

TEST_F(FileEligibilityTest, TooOldDropsTheNanosecondsOfTheBirthTime)
{
    // Born at T - 2.9 s: its whole second, T - 3, is earlier than T - 2.5.
    const std::int64_t t = 1'800'000'000;
    testing::writeFile(folder, "a.pdf");
    // Replaces the fixture's hook for this test, so the overrides map has no effect here.
    files.onStatus = [&](const std::filesystem::path& path, FileStatus& out) -> std::optional<int> {
        const int error = FileOperations::system().status(path, out);
        out.born = FileTime { t - 3, 100'000'000 };
        return error;
    };
    using namespace std::chrono;
    // The date is T - 0.5 s, and two seconds of allowance put the bound at T - 2.5 s. The fraction
    // of the bound matters: cut down to T - 3, it would equal the birth second and let the file
    // pass.
    const FileEligibility::Options options { false, system_clock::time_point(seconds(t)) - milliseconds(500) };
    EXPECT_EQ(FileEligibility::check(folder / "a.pdf", options, services), Rejection::tooOld);
    // Now the bound is exactly T - 3 s. The birth second equals it, and only a strictly earlier
    // one is too old.
    const FileEligibility::Options later { false, system_clock::time_point(seconds(t)) - milliseconds(1000) };
    EXPECT_EQ(FileEligibility::check(folder / "a.pdf", later, services), std::nullopt);
}

TEST(FileEligibilityRawValues, AreTheCaseNamesAndOnlyThoseMakeARejection)
{
    // Includes notLocal, which no case of the table above produces, so its name is checked only
    // here.
    const std::set<std::string_view> names { "missing", "hidden", "notRegularFile", "temporary", "unsupported",
        "processed", "notGeneric", "tooOld", "notLocal", "locked" };
    // Goes from name to value and back, so two names mapped to the same rejection would be
    // noticed.
    for (std::string_view name : names) {
        SCOPED_TRACE(name);
        const auto rejection = FileEligibility::rejectionFromRawValue(name);
        ASSERT_TRUE(rejection);
        EXPECT_EQ(FileEligibility::rawValue(*rejection), name);
    }
    // Matching is exact: an empty string, another case, another spelling and a trailing space are
    // all refused.
    for (std::string_view other : { "", "Missing", "too_old", "locked " })
        EXPECT_FALSE(FileEligibility::rejectionFromRawValue(other));
}

// Leaves out the services argument, so neither the fake nor the fixture's type rule takes part.
TEST(FileEligibilityDefaults, ARealFileOfTheDefaultServicesIsEligible)
{
    testing::TemporaryFolder folder;
    testing::writeFile(folder, "Rapport.pdf");
    EXPECT_EQ(FileEligibility::check(folder / "Rapport.pdf", {}), std::nullopt);
    EXPECT_EQ(FileEligibility::check(folder / "absent.pdf", {}), Rejection::missing);
}

} // namespace
} // namespace lumaro
