/*
 * Gives the fuzz harnesses a bounded listing in memory, immediate message answers and the input
 * bytes as a file, and wires a document to its view and form.
 */
#include "fuzz_platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "write/write_recovery.h"

namespace ostrel::fuzz {

int MemoryListBox::AddString(const std::string& line)
{
    // Indices run from 0 to 4095; a 4097th line is refused and the list stays unchanged.
    if (m_lines.size() >= kCapacity)
        return LB_ERRSPACE;
    m_lines.push_back(line);
    return static_cast<int>(m_lines.size()) - 1;
}

int AnsweringPlatform::MessageBox(const std::string& text, MsgType type)
{
    if (std::getenv("FUZZ_SHOW_MESSAGES"))
        std::fprintf(stderr, "message: %s\n", text.c_str());
    ++m_messages;
    return type == MsgType::Ok ? IDOK : m_answer;
}

MemoryFile::MemoryFile(const uint8_t* data, size_t size) : m_fd(::memfd_create("archive", 0))
{
    if (m_fd < 0)
        std::abort();
    // write may take fewer bytes than asked, so each pass continues after those already stored.
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(m_fd, data + done, size - done);
        if (put <= 0)
            std::abort();
        done += static_cast<size_t>(put);
    }
    // The path resolves only while m_fd is open, so this object must outlive every opening by
    // path.
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile() { ::close(m_fd); }

FuzzDocument::FuzzDocument()
{
    SetPlatform(&platform);
    // As the application has it.
    doc.m_recoverUnfinishedWrite = RecoverUnfinishedWrite;
    doc.AddView(&view);
    view.SetDocument(&doc);
    view.Attach(&form);
}

}  // namespace ostrel::fuzz
