#pragma once
// What the compressing and the decompressing streams share in starting
// their codecs and in driving zlib, libbz2 and liblzma.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>

namespace ostrel::codec {

// The libraries take int and unsigned int counts.
inline unsigned int Clamp(size_t count)
{
    return static_cast<unsigned int>(std::min<size_t>(count, UINT_MAX / 2));
}

// One step of zlib, libbz2 or liblzma, whose streams point at the input and
// output alike: the window moves on by what the step took and gave.
template <typename Stream, typename Window, typename Step>
int StepOver(Stream& stream, Window& w, Step step)
{
    using In = decltype(stream.next_in);
    using Out = decltype(stream.next_out);
    stream.next_in = reinterpret_cast<In>(const_cast<unsigned char*>(w.in));
    stream.avail_in = Clamp(w.inLeft);
    stream.next_out = reinterpret_cast<Out>(w.out);
    stream.avail_out = Clamp(w.outLeft);
    const unsigned int inBefore = stream.avail_in, outBefore = stream.avail_out;
    const int result = step(&stream);
    w.in += inBefore - stream.avail_in;
    w.inLeft -= inBefore - stream.avail_in;
    w.out += outBefore - stream.avail_out;
    w.outLeft -= outBefore - stream.avail_out;
    return result;
}

// A codec on the file open at `fd`, or nothing when its library cannot start.
template <typename Codec, typename... Settings>
std::unique_ptr<Codec> Started(int fd, Settings... settings)
{
    auto codec = std::make_unique<Codec>(fd);
    if (!codec->Start(settings...))
        return nullptr;
    return codec;
}

}  // namespace ostrel::codec
