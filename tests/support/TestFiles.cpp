/*
 * Moves whole files in and out as bytes, lists a folder's names and keeps a randomly named scratch
 * folder for as long as its TTempDir lives. Both streams are opened in binary mode, so line breaks
 * pass through unchanged on every platform.
 */
#include "tests/support/TestFiles.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<cannot read " + path.string() + ">";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches an error that
    // appears only then.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TTempDir::TTempDir() {
    // create_directory says whether it made the folder, so a name that is
    // taken is never shared: try another.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = fs::temp_directory_path() / ("mirelo-test-" + std::to_string(random()));
        if (fs::create_directory(path)) {
            path_ = path;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    fs::remove_all(path_, ignored);
}
