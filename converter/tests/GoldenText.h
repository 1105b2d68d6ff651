// Compares a text with a golden file beside the tests. With
// QUOM_UPDATE_GOLDEN=1 in the environment the file is written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline void expectGolden(const std::filesystem::path& file, const std::string& text) {
    if (const char* update = std::getenv("QUOM_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no golden file " << file << " (write it with QUOM_UPDATE_GOLDEN=1)";
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, golden) << "differs from " << file << " (QUOM_UPDATE_GOLDEN=1 rewrites it)";
}
