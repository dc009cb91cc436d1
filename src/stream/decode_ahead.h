#pragma once
// A decompressor that decodes ahead on a thread of its own, a few blocks in
// front of the reader, so that decoding and the pass's own work (writing
// files, making lines) overlap, as the tools' pipe to a decompressor does.
// Only the decoding runs there: the reader sees the decoded bytes and the
// outcome in the same order and with the same meaning as from the
// decompressor itself, and the program's logic stays on its one thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "stream/decompression.h"

namespace ostrel {

// Decoded bytes of a compressed file, as Decompressor::Decode gives them.
class DecodedSource {
public:
    virtual ~DecodedSource() = default;
    virtual Decompressor::Status Decode(unsigned char* out, size_t count, size_t& got) = 0;
    // As Decode, for bytes that are passed over: a source that holds them
    // decoded already drops them uncopied. `scratch`, of `count` bytes,
    // may be written.
    virtual Decompressor::Status Pass(unsigned char* scratch, size_t count, size_t& got)
    {
        return Decode(scratch, count, got);
    }
    // Bytes of the file read and decoded for what Decode has given so far.
    virtual int64_t Consumed() const = 0;
    // As Decompressor::CheckedUpTo, as far as the decoding has come.
    virtual int64_t CheckedUpTo() const = 0;
};

class DecodeAhead : public DecodedSource {
public:
    // The thread starts with the first Decode. The first `passOver` bytes
    // decoded are not given: a reader that has them already.
    explicit DecodeAhead(std::unique_ptr<Decompressor> decoder, int64_t passOver = 0);
    // Stops the thread; it may be in a read of the file, which ends soon.
    ~DecodeAhead() override;
    // The decompressor, to be set up before the first Decode.
    Decompressor& Decoder() { return *m_decoder; }
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    Decompressor::Status Decode(unsigned char* out, size_t count, size_t& got) override
    {
        return Give(out, count, got);
    }
    Decompressor::Status Pass(unsigned char*, size_t count, size_t& got) override
    {
        return Give(nullptr, count, got);
    }
    int64_t Consumed() const override { return m_consumed; }
    int64_t CheckedUpTo() const override { return m_checkedUpTo; }

private:
    // Copies the bytes to `out`, or drops them when it is null.
    Decompressor::Status Give(unsigned char* out, size_t count, size_t& got);
    struct Block {
        std::vector<unsigned char> bytes;
        size_t size = 0;
        size_t taken = 0;
        int64_t consumed = 0;
        int64_t checkedUpTo = 0;
        Decompressor::Status status = Decompressor::Status::Ok;
    };
    void Run();

    std::unique_ptr<Decompressor> m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Block>> m_ready;  // decoded, in order
    std::vector<std::unique_ptr<Block>> m_free;  // for the thread to fill
    std::unique_ptr<Block> m_current;            // the reader's
    bool m_stop = false;
    Decompressor::Status m_final = Decompressor::Status::Ok;  // once the reader met it
    int64_t m_consumed = 0;
    int64_t m_checkedUpTo = 0;
    int64_t m_passOver = 0;
    std::thread m_thread;
};

}  // namespace ostrel
