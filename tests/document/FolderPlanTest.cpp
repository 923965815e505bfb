// Where many logs converted into one folder go, and the plans refused
// before anything is written: an output over an input, two inputs whose
// outputs would be one file (on Windows also when their names differ only
// in case, since there they are one file).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/FolderPlan.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class FolderPlanTest : public testing::Test {
protected:
    FolderPlanTest() {
        fs::create_directory(in_);
        fs::create_directory(out_);
    }
    std::string In(const char* name) const { return (in_ / name).string(); }

    TTempDir temp_;
    const fs::path in_ = temp_.Path() / "in";
    const fs::path out_ = temp_.Path() / "out";
};

TEST_F(FolderPlanTest, EachInputGoesIntoTheFolderUnderItsOwnName) {
    WriteFile(in_ / "a.txt", "a");
    WriteFile(in_ / "b.log", "b");
    const TFolderPlan plan = PlanFolder(out_.string(), {In("a.txt"), In("b.log")});
    ASSERT_TRUE(plan.Ok()) << plan.Input;
    EXPECT_EQ(plan.Outputs, (std::vector<std::string>{out_.string() + "/a.txt", out_.string() + "/b.log"}));
    // A folder written with its separator takes no second one.
    EXPECT_EQ(OutputInFolder(out_.string() + "/", In("a.txt")), out_.string() + "/a.txt");
    // A name that ends in a separator names no file: it fails on its own.
    EXPECT_EQ(OutputInFolder(out_.string(), in_.string() + "/"), "");
}

TEST_F(FolderPlanTest, RefusesAnOutputOverAnInputAndTwoInputsOfOneName) {
    fs::create_directory(in_ / "other");
    WriteFile(in_ / "a.txt", "a");
    WriteFile(in_ / "other" / "a.txt", "other a");
    WriteFile(in_ / "b.txt", "b");
    struct Case {
        const char* name;
        std::string folder;
        std::vector<std::string> inputs;
        TFolderPlan::TProblem problem;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"the inputs' own folder", in_.string(), {In("a.txt")}, TFolderPlan::TProblem::OverInput, In("a.txt")},
        {"a folder that holds another input under the name",
         (in_ / "other").string(),
         {In("b.txt"), In("a.txt"), (in_ / "other" / "a.txt").string()},
         TFolderPlan::TProblem::OverInput,
         In("a.txt")},
        {"two inputs of one name",
         out_.string(),
         {In("a.txt"), In("b.txt"), (in_ / "other" / "a.txt").string()},
         TFolderPlan::TProblem::SameName,
         (in_ / "other" / "a.txt").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFolderPlan plan = PlanFolder(c.folder, c.inputs);
        EXPECT_EQ(plan.Problem, c.problem);
        EXPECT_EQ(plan.Input, c.input);
        EXPECT_TRUE(plan.Outputs.empty());
    }
}

#ifdef _WIN32
// NTFS and FAT names differ by more than case: LOG.txt and log.txt in two
// folders are one output, and would have been saved over each other.
TEST_F(FolderPlanTest, NamesThatDifferOnlyInCaseAreOneOutputOnWindows) {
    fs::create_directory(in_ / "other");
    WriteFile(in_ / "log.txt", "a");
    WriteFile(in_ / "other" / "LOG.txt", "b");
    const TFolderPlan plan = PlanFolder(out_.string(), {In("log.txt"), (in_ / "other" / "LOG.txt").string()});
    EXPECT_EQ(plan.Problem, TFolderPlan::TProblem::SameName);
    EXPECT_EQ(plan.Input, (in_ / "other" / "LOG.txt").string());
    // Over an input spelt in another case: the system opens the input.
    const TFolderPlan over = PlanFolder(in_.string(), {(in_ / "LOG.TXT").string()});
    EXPECT_EQ(over.Problem, TFolderPlan::TProblem::OverInput);
}
#endif

}  // namespace
