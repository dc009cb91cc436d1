/*
 * Decodes on a second thread into a fixed set of blocks that circulate: Run fills a free one and
 * queues it as ready, and Give empties it as m_current and frees it again. The mutex guards both
 * lists and the stop flag, while a block's contents belong to whichever side holds it. A block
 * without bytes brings the final status and ends the thread.
 */
#include "stream/decode_ahead.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

// Four blocks of 512 KiB: enough to keep the thread a step ahead of a
// reader that writes files, little beside the decoder's own buffers.
constexpr size_t kBlocks = 4;
constexpr size_t kBlockSize = 512 * 1024;

}  // namespace

// m_decoder is declared before m_consumed, so it is already set when asked here; the argument is
// empty by then.
DecodeAhead::DecodeAhead(std::unique_ptr<Decompressor> decoder, int64_t passOver)
    : m_decoder(std::move(decoder)), m_consumed(m_decoder->Consumed()), m_passOver(passOver)
{
}

DecodeAhead::~DecodeAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void DecodeAhead::Run()
{
    for (;;) {
        std::unique_ptr<Block> block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_free.empty(); });
            if (m_stop)
                return;
            block = std::move(m_free.back());
            m_free.pop_back();
        }
        size_t got = 0;
        block->status = m_decoder->Decode(block->bytes.data(), block->bytes.size(), got);
        block->size = got;
        block->taken = 0;
        block->consumed = m_decoder->Consumed();
        block->checkedUpTo = m_decoder->CheckedUpTo();
        // A block without bytes carries the outcome that ends the data.
        const bool last = got == 0;
        {
            std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(block));
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

Decompressor::Status DecodeAhead::Give(unsigned char* out, size_t count, size_t& got)
{
    got = 0;
    // A thread that has returned stays joinable until joined, so the blocks are made once.
    if (!m_thread.joinable() && m_final == Decompressor::Status::Ok) {
        // Made only now: a stream that is replaced before it is read needs none.
        for (size_t i = 0; i < kBlocks; ++i) {
            auto block = std::make_unique<Block>();
            block->bytes.resize(kBlockSize);
            m_free.push_back(std::move(block));
        }
        m_thread = std::thread([this] { Run(); });
    }
    while (got < count && m_final == Decompressor::Status::Ok) {
        // Passing over does not add to `got`. With 700,000 bytes to pass and full blocks of
        // 524,288, the first block goes whole and 175,712 bytes of the second.
        if (m_current && m_current->taken < m_current->size && m_passOver > 0) {
            const auto pass = static_cast<size_t>(
                std::min<int64_t>(m_passOver, static_cast<int64_t>(m_current->size - m_current->taken)));
            m_current->taken += pass;
            m_passOver -= static_cast<int64_t>(pass);
            m_consumed = m_current->consumed;
            continue;
        }
        if (m_current && m_current->taken < m_current->size) {
            const size_t take = std::min(count - got, m_current->size - m_current->taken);
            if (out)
                std::memcpy(out + got, m_current->bytes.data() + m_current->taken, take);
            m_current->taken += take;
            got += take;
            // Counts the whole block's input from the first byte taken of it.
            m_consumed = m_current->consumed;
            continue;
        }
        // The used block goes back before the wait, so the thread has one to fill.
        std::unique_lock lock(m_mutex);
        if (m_current)
            m_free.push_back(std::move(m_current));
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
        m_current = std::move(m_ready.front());
        m_ready.pop_front();
        m_checkedUpTo = m_current->checkedUpTo;
        if (m_current->size == 0)
            m_final = m_current->status;
    }
    // Bytes given hide the outcome, which the next call returns with none.
    return got > 0 ? Decompressor::Status::Ok : m_final;
}

}  // namespace ostrel
