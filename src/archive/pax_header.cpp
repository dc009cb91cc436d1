#include "archive/pax_header.h"

#include "archive/tar_header.h"

namespace ostrel {

std::string PaxRecord(std::string_view keyword, std::string_view value)
{
    // " keyword=value\n" and the digits of a length that includes them.
    const size_t rest = 1 + keyword.size() + 1 + value.size() + 1;
    size_t length = rest + 1;
    while (std::to_string(length).size() + rest != length)
        length = std::to_string(length).size() + rest;
    std::string record = std::to_string(length);
    record += ' ';
    record += keyword;
    record += '=';
    record += value;
    record += '\n';
    return record;
}

std::string PaxHeaderName(const std::string& member)
{
    std::string_view base(member);
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    if (const size_t slash = base.substr(0, base.size() - 1).rfind('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    std::string name = "PaxHeaders/" + std::string(base);
    if (name.size() > kTarNameWidth) {
        size_t cut = kTarNameWidth;
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

}  // namespace ostrel
