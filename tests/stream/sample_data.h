#pragma once
// Data that the stream tests compress: text of words and numbers (dynamic
// blocks), random bytes (stored ones), and raw deflate by zlib with the
// places where its blocks begin.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace ostrel::test {

// Words and numbers, as the text of an archive is.
inline std::string WordText(size_t size, unsigned seed)
{
    const char* words[] = {"archive ", "member ", "header ", "block ", "stream ", "the ", "of ", "\n"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random() % 8];
        if (random() % 5 == 0)
            text += std::to_string(random() % 100000);
    }
    text.resize(size);
    return text;
}

inline std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

struct BlockStart {
    uint64_t bit;
    size_t out;  // decoded bytes before it
};

// Raw deflate by zlib, and where its blocks begin, as zlib's inflate tells
// them block by block (the first at bit 0).
struct Deflated {
    std::string bytes;
    std::vector<BlockStart> starts;
};

inline Deflated Deflate(const std::string& text, int level, int strategy)
{
    Deflated d;
    z_stream z{};
    ::deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    d.bytes.resize(::deflateBound(&z, text.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(d.bytes.data());
    z.avail_out = static_cast<uInt>(d.bytes.size());
    EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
    d.bytes.resize(z.total_out);
    ::deflateEnd(&z);

    z_stream in{};
    inflateInit2(&in, -15);
    in.next_in = reinterpret_cast<Bytef*>(d.bytes.data());
    in.avail_in = static_cast<uInt>(d.bytes.size());
    std::vector<unsigned char> out(1 << 16);
    d.starts.push_back({0, 0});
    for (int result = Z_OK; result == Z_OK;) {
        in.next_out = out.data();
        in.avail_out = static_cast<uInt>(out.size());
        result = inflate(&in, Z_BLOCK);
        if (result == Z_OK && (in.data_type & 128) && !(in.data_type & 64))
            d.starts.push_back({in.total_in * 8 - static_cast<uint64_t>(in.data_type & 7), in.total_out});
    }
    inflateEnd(&in);
    return d;
}

}  // namespace ostrel::test
