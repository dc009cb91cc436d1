#pragma once
// Blocks of data encoded side by side on threads of their own and handed
// back in the order they were put. The thread that puts them takes them
// back; the encoding threads see nothing but the blocks.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

struct Block {
    std::vector<unsigned char> in;
    // Bytes just before `in`, which the encoding may refer back to.
    std::vector<unsigned char> before;
    bool last = false;  // the end of the data
    // Filled by the encoder.
    std::vector<unsigned char> out;
    uint32_t check = 0;  // of `in`, where the format keeps one
    bool ok = false;
    bool encoded = false;  // the pipeline's, under its lock
};

// The state of one codec, owned by one thread and used for block after block.
class BlockEncoder {
public:
    virtual ~BlockEncoder() = default;
    // Fills the block's output; false when the library failed.
    virtual bool Encode(Block& block) = 0;
};

class BlockPipeline {
public:
    using Encoders = std::vector<std::unique_ptr<BlockEncoder>>;
    // A thread for each encoder.
    explicit BlockPipeline(Encoders encoders);
    // Waits for the blocks being encoded; the others are dropped.
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // An empty block to fill: one handed back before, or a new one.
    std::unique_ptr<Block> Fresh();
    void Put(std::unique_ptr<Block> block);
    // The oldest block put and not yet taken, once it is encoded: waiting
    // for it, or nothing when it is not ready. Nothing when none is out.
    std::unique_ptr<Block> TakeOldest(bool wait);
    // Hands a block taken back, for Fresh to give again.
    void Recycle(std::unique_ptr<Block> block);
    // Blocks put and not yet taken.
    size_t Outstanding() const { return m_outstanding.size(); }

private:
    void Work(BlockEncoder& encoder);

    std::mutex m_lock;
    std::condition_variable m_toEncode;
    std::condition_variable m_encoded;
    std::deque<Block*> m_queue;  // put, no thread on it yet
    std::deque<std::unique_ptr<Block>> m_outstanding;  // in the order put
    std::vector<std::unique_ptr<Block>> m_spare;
    bool m_stop = false;
    Encoders m_encoders;
    std::vector<std::thread> m_threads;
};

}  // namespace ostrel
