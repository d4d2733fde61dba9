/*
 * Turns the text form of a fault into a FaultSpec and back, and decides for each request which
 * armed fault fires. parseFaultSpec splits the text at colons, looks up the kind in a table that
 * may supply a target, then reads target, occurrence and argument in that order; describeFault
 * writes the fields back in the same order. FaultInjector keeps a count beside each spec, so the
 * result of check depends on the requests it has seen before, and it has to be called once per
 * request.
 */
#include "sim/model/Faults.h"

#include <cstdio>
#include <cstdlib>

namespace nv7sim {

namespace {

// Returns at least one part, even for empty text, so parts[0] exists for the caller. Empty fields
// are kept: "a::b" gives "a", "" and "b".
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        // With no separator left, end is npos and the count is larger than the rest of the text;
        // substr then stops at the end.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The limit of eight digits after an optional 0x keeps the value within 32 bits. A value above max
// gives nothing: "100" fails when max is 0xFF.
std::optional<std::uint32_t> parseHex(std::string text, std::uint32_t max) {
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
        text = text.substr(2);
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // strtoul stops at the first character that is no hex digit, so "5G" leaves end at the G and
    // is rejected.
    if (*end != '\0' || value > max)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// A null defaultTarget means that the text has to name a target itself.
struct KindName {
    FaultKind kind;
    const char* name;
    const char* defaultTarget;
};

const KindName kKinds[] = {
    {FaultKind::NoAnswer, "noanswer", nullptr}, {FaultKind::Error, "error", nullptr},
    {FaultKind::BadSum, "badsum", nullptr},     {FaultKind::BadCrc, "badcrc", "boot-9F"},
    {FaultKind::WrongModel, "model", "rw-93"},  {FaultKind::RefuseProgramMode, "refuse", "rw-9B"},
    {FaultKind::LineDrop, "drop", nullptr},     {FaultKind::CutShort, "cut", nullptr},
};

// Cuts "boot-59@FFFFB000" at the dash, then at the @, giving code 0x59 and where 0xFFFFB000. On
// false the fault may be partly filled, so the caller must drop it.
bool parseTarget(const std::string& text, FaultSpec& fault) {
    auto dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    std::string protocol = text.substr(0, dash);
    std::string rest = text.substr(dash + 1);
    auto at = rest.find('@');
    if (at != std::string::npos) {
        auto where = parseHex(rest.substr(at + 1), 0xFFFFFFFF);
        // A block or address is taken for boot targets only; the keys that Firmware::take builds
        // have no where to compare with.
        if (!where || protocol != "boot")
            return false;
        fault.where = where;
        rest = rest.substr(0, at);
    }
    auto code = parseHex(rest, 0xFF);
    if (!code)
        return false;
    fault.code = static_cast<std::uint8_t>(*code);
    if (protocol == "boot") {
        fault.protocol = Protocol::Boot;
    } else if (protocol == "rw" || protocol == "rw4E" || protocol == "rw4F") {
        fault.protocol = Protocol::ReaderWriter;
        // Plain "rw" leaves frameCommand unset, which matches() takes as either command code.
        if (protocol != "rw")
            fault.frameCommand = protocol == "rw4E" ? 0x4E : 0x4F;
    } else if (protocol == "ifb") {
        fault.protocol = Protocol::InterfaceBoard;
    } else {
        return false;
    }
    return true;
}

// digits is a minimum width: 5 with two digits gives "05", while 0xFFFFB000 with one digit is
// still written in full.
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace

bool FaultSpec::matches(const RequestKey& request) const {
    if (request.protocol != protocol || request.code != code)
        return false;
    if (frameCommand && request.frameCommand != *frameCommand)
        return false;
    // A fault without where matches any request left at this point; one with where never matches a
    // request that names none.
    return !where || (request.where && *request.where == *where);
}

// In "error:boot-59@FFFFB000::51" the empty third field leaves the occurrence at 1 and the fourth
// sets errorCode to 0x51. problem may be null and is written only on failure.
std::optional<FaultSpec> parseFaultSpec(const std::string& text, std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<FaultSpec> {
        if (problem)
            *problem = "fault \"" + text + "\": " + why;
        return std::nullopt;
    };
    auto parts = split(text, ':');
    FaultSpec fault;
    const KindName* kind = nullptr;
    for (const auto& candidate : kKinds) {
        if (parts[0] == candidate.name)
            kind = &candidate;
    }
    if (!kind)
        return fail("unknown kind \"" + parts[0] + "\"");
    fault.kind = kind->kind;
    std::string target = parts.size() > 1 ? parts[1] : "";
    // An empty target counts as a missing one, so "badcrc::2" means the second boot-9F.
    if (target.empty()) {
        if (!kind->defaultTarget)
            return fail("this kind needs a target");
        target = kind->defaultTarget;
    }
    if (!parseTarget(target, fault))
        return fail("bad target \"" + target + "\"");
    if (parts.size() > 2 && !parts[2].empty()) {
        if (parts[2] == "*") {
            fault.occurrence = 0;
        } else {
            char* end = nullptr;
            unsigned long n = std::strtoul(parts[2].c_str(), &end, 10);
            // The upper limit also catches numbers too large for strtoul, which returns its
            // maximum for them.
            if (*end != '\0' || n > 1000000)
                return fail("bad occurrence \"" + parts[2] + "\"");
            fault.occurrence = static_cast<unsigned>(n);
        }
    }
    // Colons inside the argument are put back, since a model name may contain them: "model:::A:B"
    // yields "A:B".
    std::string arg;
    for (std::size_t i = 3; i < parts.size(); ++i)
        arg += (i > 3 ? ":" : "") + parts[i];
    if (fault.kind == FaultKind::Error) {
        std::uint8_t fallback = fault.protocol == Protocol::Boot ? 0x80 : 0x31;
        auto code = arg.empty() ? std::optional<std::uint32_t>(fallback) : parseHex(arg, 0xFF);
        if (!code)
            return fail("bad error code \"" + arg + "\"");
        fault.errorCode = static_cast<std::uint8_t>(*code);
    } else if (fault.kind == FaultKind::WrongModel) {
        fault.text = arg.empty() ? "K999" : arg;
        fault.text.resize(9, ' ');
    } else if (fault.kind == FaultKind::CutShort && !arg.empty()) {
        // An empty argument skips this branch and the next one, so cutBytes keeps its default of
        // 1.
        char* end = nullptr;
        unsigned long n = std::strtoul(arg.c_str(), &end, 10);
        if (*end != '\0' || n == 0 || n > 1000000)
            return fail("bad byte count \"" + arg + "\"");
        fault.cutBytes = static_cast<unsigned>(n);
    } else if (!arg.empty()) {
        return fail("this kind takes no argument");
    }
    return fault;
}

// Defaults are written out too: "badcrc" comes back as "badcrc:boot-9F:1", and occurrence 0 as
// "*".
std::string describeFault(const FaultSpec& fault) {
    std::string text;
    for (const auto& candidate : kKinds) {
        if (candidate.kind == fault.kind)
            text = candidate.name;
    }
    switch (fault.protocol) {
        case Protocol::Boot:
            text += ":boot-";
            break;
        case Protocol::ReaderWriter:
            text += fault.frameCommand ? ":rw" + hex(*fault.frameCommand, 2) + "-" : ":rw-";
            break;
        case Protocol::InterfaceBoard:
            text += ":ifb-";
            break;
    }
    text += hex(fault.code, 2);
    if (fault.where)
        text += "@" + hex(*fault.where, 1);
    text += ":" + (fault.occurrence ? std::to_string(fault.occurrence) : std::string("*"));
    if (fault.kind == FaultKind::Error)
        text += ":" + hex(fault.errorCode, 2);
    if (fault.kind == FaultKind::WrongModel)
        text += ":" + fault.text;
    if (fault.kind == FaultKind::CutShort)
        text += ":" + std::to_string(fault.cutBytes);
    return text;
}

FaultInjector::FaultInjector(std::vector<FaultSpec> faults) {
    for (auto& fault : faults)
        faults_.push_back({std::move(fault), 0});
}

void FaultInjector::rearm(std::vector<FaultSpec> faults) {
    faults_.clear();
    for (auto& fault : faults)
        faults_.push_back({std::move(fault), 0});
}

// Counting goes on after a firing fault is found, so the later faults keep their place. When two
// are due at the same request the first in the list wins, and a numbered one that loses has missed
// its turn.
std::optional<FaultSpec> FaultInjector::check(const RequestKey& request) {
    std::optional<FaultSpec> firing;
    for (auto& armed : faults_) {
        if (!armed.fault.matches(request))
            continue;
        ++armed.seen;
        bool due = armed.fault.occurrence == 0 || armed.seen == armed.fault.occurrence;
        if (due && !firing)
            firing = armed.fault;
    }
    return firing;
}

}  // namespace nv7sim
