/*
 * Runs one thread for each encoder over a shared queue and hands finished blocks back in the order
 * they were put. A waiting block stands in two lists: m_queue, from which a thread picks it, and
 * m_outstanding, which owns it until TakeOldest gives it up. Encoding runs outside the lock, so
 * blocks may finish in any order.
 */
#include "stream/block_pipeline.h"

namespace ostrel {

BlockPipeline::BlockPipeline(Encoders encoders) : m_encoders(std::move(encoders))
{
    m_threads.reserve(m_encoders.size());
    for (auto& encoder : m_encoders)
        m_threads.emplace_back([this, &encoder] { Work(*encoder); });
}

BlockPipeline::~BlockPipeline()
{
    {
        std::lock_guard hold(m_lock);
        m_stop = true;
    }
    m_toEncode.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void BlockPipeline::Work(BlockEncoder& encoder)
{
    std::unique_lock hold(m_lock);
    for (;;) {
        m_toEncode.wait(hold, [this] { return m_stop || !m_queue.empty(); });
        // Tested before the queue is looked at, so blocks not yet begun are dropped.
        if (m_stop)
            return;
        Block* block = m_queue.front();
        m_queue.pop_front();
        hold.unlock();
        block->ok = encoder.Encode(*block);
        hold.lock();
        // Set under the lock again, which makes the output visible to the thread that takes the
        // block.
        block->encoded = true;
        m_encoded.notify_one();
    }
}

std::unique_ptr<Block> BlockPipeline::Fresh()
{
    // No lock: the encoding threads never touch m_spare.
    if (m_spare.empty())
        return std::make_unique<Block>();
    std::unique_ptr<Block> block = std::move(m_spare.back());
    m_spare.pop_back();
    return block;
}

void BlockPipeline::Put(std::unique_ptr<Block> block)
{
    block->encoded = false;
    block->ok = false;
    {
        std::lock_guard hold(m_lock);
        m_queue.push_back(block.get());
        m_outstanding.push_back(std::move(block));
    }
    m_toEncode.notify_one();
}

std::unique_ptr<Block> BlockPipeline::TakeOldest(bool wait)
{
    std::unique_lock hold(m_lock);
    if (m_outstanding.empty())
        return nullptr;
    Block* oldest = m_outstanding.front().get();
    // If the second block is done before the first, this still waits for the first.
    if (wait)
        m_encoded.wait(hold, [oldest] { return oldest->encoded; });
    else if (!oldest->encoded)
        return nullptr;
    std::unique_ptr<Block> block = std::move(m_outstanding.front());
    m_outstanding.pop_front();
    return block;
}

void BlockPipeline::Recycle(std::unique_ptr<Block> block)
{
    block->in.clear();
    block->before.clear();
    block->out.clear();
    block->last = false;
    m_spare.push_back(std::move(block));
}

}  // namespace ostrel
