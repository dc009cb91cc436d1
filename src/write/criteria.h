#pragma once
// The -mtime and -size criteria of the Write Archive dialog: the rewriting
// of its OK step and the tests the writers apply to each file.
//
// A criterion text is empty (every file passes) or a decimal number read as
// strtol reads it, then an optional unit letter, then anything. Its first
// character chooses the test: "+" more, "-" less, anything else equal.

#include <cstdint>
#include <string>

#include "platform/framework.h"
#include "platform/member_stat.h"

namespace ostrel {

// The OK step: an -mtime "@MMDDhhmm" or "@YYMMDDhhmm" becomes "-<minutes>m",
// the minutes from that local date to `now`; a leading "<" becomes "-" and
// ">" becomes "+"; "any" in any case becomes empty. False, with the texts
// unchanged, when an "@" text has neither length.
bool RewriteCriteria(std::string& mtime, std::string& size, int64_t now);

// -size in bytes; "k" and "m" scale by 1024 and 1048576.
bool SizePasses(const std::string& text, int64_t size);

// -mtime at the moment `now`; "m" counts minutes, "h" hours, anything else
// days. An equality test compares whole 86400-second days from 1970.
bool MtimePasses(const std::string& text, int64_t mtime, int64_t now);

// The criteria as the writers apply them to a file, now: true when it passes.
BOOL MatchMtime(const std::string& text, const MemberStat& st);
BOOL MatchSize(const std::string& text, const MemberStat& st);

}  // namespace ostrel
