// Many logs converted into a folder: each output is what the window's Load,
// Convert and Save give for that log alone, in every encoding; a log that
// fails is reported and leaves the others whole; stopping leaves only whole
// outputs, and none of a log that was not converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/DocumentText.h"
#include "document/FolderConversion.h"
#include "tests/document/LogsInEncodings.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so every test starts with empty folders and with
// `stop` false.
class FolderConversion : public testing::Test {
protected:
    // Reference saves go to one/, apart from out/, because two tests count the files in out/ and a
    // stray one would break the count.
    void SetUp() override {
        fs::create_directory(dir.Path() / "in");
        fs::create_directory(dir.Path() / "out");
        fs::create_directory(dir.Path() / "one");
    }
    // `count` random logs in every encoding, and their jobs into out/.
    std::vector<TFolderJob> Logs(std::size_t count) {
        // A fixed seed, not one drawn per run, so that a log that fails can be made again.
        RandomLog random(7);
        std::vector<TFolderJob> jobs;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "log" + std::to_string(i) + ".txt";
            // The index chooses the encoding. The reference test below takes every fourth log from
            // 0 as code page 932, so a change to the order or number of encodings must change its
            // step too.
            WriteFile(dir.Path() / "in" / name, LogInEncoding(random.Make(12), i));
            jobs.push_back({dir.Path() / "in" / name, dir.Path() / "out" / name});
        }
        return jobs;
    }
    TTempDir dir;
    // Atomic because a progress callback may set it while other threads are still converting.
    std::atomic<bool> stop{false};
};

TEST_F(FolderConversion, EachOutputIsWhatTheWindowSavesForThatLogAlone) {
    const std::vector<TFolderJob> jobs = Logs(200);
    TConvertOptions options;
    options.DropTime = false;
    options.WidthIndex = 5;
    std::size_t lastDone = 0;
    // The callback changes lastDone without a lock, which is sound only because reports come one
    // at a time. Done must run 1, 2, 3 up to 200 with no gap or repeat.
    const std::vector<TFolderJobResult> results = ConvertIntoFolder(jobs, options, stop, [&](const TFolderProgress& p) {
        EXPECT_EQ(p.Done, lastDone + 1) << "one report a log, one at a time";
        lastDone = p.Done;
        EXPECT_EQ(p.Total, jobs.size());
    });
    // Catches a run that ends early: reports 1 to 199 would pass every check inside the callback.
    EXPECT_EQ(lastDone, jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].Input.filename().string());
        // Results are matched to jobs by index, whatever order the logs finish in. ASSERT ends the
        // test here, before an output that may not exist is read.
        ASSERT_TRUE(results[i].Ok());
        EXPECT_EQ(ReadFile(jobs[i].Output),
                  SavedAlone(jobs[i].Input, dir.Path() / "one" / jobs[i].Input.filename(), options));
    }
}

TEST_F(FolderConversion, CodePage932LogsGetTheReferenceConversion) {
    const std::vector<TFolderJob> jobs = Logs(40);
    TConvertOptions options;
    ASSERT_TRUE(std::ranges::all_of(ConvertIntoFolder(jobs, options, stop), &TFolderJobResult::Ok));
    // Visits 0, 4, 8 up to 36, ten of the 40 logs.
    for (std::size_t i = 0; i < jobs.size(); i += 4) {
        const std::vector<std::string> lines =
            reference::Convert(reference::Lines(ReadFile(jobs[i].Input)),
                               {options.DropTime, options.ShortenNames, options.WidthIndex, options.TabSeparator});
        EXPECT_EQ(ReadFile(jobs[i].Output), reference::Saved(lines)) << jobs[i].Input.filename();
    }
}

TEST_F(FolderConversion, AFailingLogIsReportedAndTheOthersAreWhole) {
    std::vector<TFolderJob> jobs = Logs(20);
    // log3.txt was written but is no longer any job's input, so out/log3.txt must not appear.
    jobs[3].Input = dir.Path() / "in" / "missing.txt";  // cannot be read
    // This path exists, unlike the missing one, yet gets the same CannotOpen status.
    fs::create_directory(dir.Path() / "in" / "folder.txt");
    jobs[7].Input = dir.Path() / "in" / "folder.txt";               // not a file
    // The conversion must not create the absent folder to make room for the output; the check in
    // the loop below would then find the file.
    jobs[11].Output = dir.Path() / "no such folder" / "log11.txt";  // cannot be saved
    const std::vector<TFolderJobResult> results = ConvertIntoFolder(jobs, {}, stop);
    EXPECT_EQ(results[3].Status, TCommandStatus::CannotOpen);
    EXPECT_EQ(results[7].Status, TCommandStatus::CannotOpen);
    EXPECT_EQ(results[11].Status, TCommandStatus::CannotCreate);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i == 3 || i == 7 || i == 11) {
            EXPECT_FALSE(fs::exists(jobs[i].Output)) << i;
            continue;
        }
        ASSERT_TRUE(results[i].Ok()) << i;
        // x.txt is reused for each log, which works because the result is compared before the next
        // save.
        EXPECT_EQ(ReadFile(jobs[i].Output), SavedAlone(jobs[i].Input, dir.Path() / "one" / "x.txt", {})) << i;
    }
}

TEST_F(FolderConversion, StoppingLeavesOnlyWholeOutputsOfTheLogsReportedDone) {
    const std::vector<TFolderJob> jobs = Logs(120);
    std::size_t reported = 0;
    const std::vector<TFolderJobResult> results = ConvertIntoFolder(jobs, {}, stop,
                                                                    [&](const TFolderProgress& p) {
                                                                        reported = p.Done;
                                                                        // Done rises by one at a time, so 10 cannot be
                                                                        // skipped. Logs already under way on the other
                                                                        // threads may still finish after this, so the final
                                                                        // count can be more than 10.
                                                                        if (p.Done == 10) stop = true;
                                                                    },
                                                                    {.Threads = 4});
    std::size_t saved = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A result is either Stopped, with no output at all, or a whole save equal to the log
        // converted alone.
        if (results[i].Stopped) {
            EXPECT_FALSE(fs::exists(jobs[i].Output)) << "a log stopped before its save leaves no file: " << i;
            continue;
        }
        ++saved;
        EXPECT_EQ(ReadFile(jobs[i].Output), SavedAlone(jobs[i].Input, dir.Path() / "one" / "x.txt", {})) << i;
    }
    // Fails if a log was saved without a report or reported without a save.
    EXPECT_EQ(saved, reported);
    EXPECT_GE(saved, 10u);
    // All 120 saved would mean that `stop` had no effect.
    EXPECT_LT(saved, jobs.size());
    // Counts whatever is in out/, so with 13 logs saved a fourteenth file of any name fails.
    EXPECT_EQ(FilesIn(dir.Path() / "out").size(), saved) << "no temporary file is left in the folder";
}

TEST_F(FolderConversion, LogsLargerThanTheBoundInHandRunOneAtATime) {
    const std::vector<TFolderJob> jobs = Logs(16);
    // With a bound of one byte no log fits, so a run that waited for room would never end. What is
    // checked is that all 16 get through, not how many run at once.
    const std::vector<TFolderJobResult> results =
        ConvertIntoFolder(jobs, {}, stop, {}, {.Threads = 4, .BytesInHand = 1});
    EXPECT_TRUE(std::ranges::all_of(results, &TFolderJobResult::Ok));
    EXPECT_EQ(FilesIn(dir.Path() / "out").size(), jobs.size());
}

}  // namespace
