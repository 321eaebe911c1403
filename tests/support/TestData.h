// Data the tests share: byte generators, whole files, the shipped tables.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace mirvo::testing {

// size bytes in which every byte value occurs, in an order that does not
// repeat every 256 bytes.
inline std::string AllByteValues(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
    return s;
}

// size random bytes from generator.
inline std::string RandomBytes(std::mt19937& generator, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// size random bytes, the same for the same seed.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    return RandomBytes(generator, size);
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifdef MIRVO_SOURCE_DIR
inline const std::filesystem::path kTables = std::filesystem::path(MIRVO_SOURCE_DIR) / "tables";

// The file names of the shipped tables (*.XL in tables/), sorted.
inline std::vector<std::string> ShippedTables() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kTables)) {
        if (entry.path().extension() == ".XL") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
#endif

}  // namespace mirvo::testing
