#include "support/FakeServices.h"

#include <algorithm>

namespace nv7test {

nv7::AccessSettings demoAccessSettings() {
    return nv7::parseAccessSettings(
        "[access]\nProgramModeCode=NV7PROG01\nIdCode1=NV7-ID-CODE-0001\nIdCode2=NV7-ID-CODE-0002\n",
        QStringLiteral("demo"));
}

bool ScriptedPort::open(QString* reason) {
    ++opens;
    if (failOpen) {
        if (reason)
            *reason = QStringLiteral("scripted open failure");
        return false;
    }
    open_ = true;
    return true;
}

std::int64_t ScriptedPort::write(const std::uint8_t* data, std::size_t count) {
    writes.emplace_back(data, data + count);
    writeTimes.push_back(clock_.now());
    if (!script_.empty()) {
        Scripted next = std::move(script_.front());
        script_.pop_front();
        if (!next.bytes.empty())
            pending_.push_back({clock_.now() + next.delayMs, next.bytes});
    } else if (responder) {
        Bytes reply = responder(writes.back(), baud_);
        if (!reply.empty())
            pending_.push_back({clock_.now() + 5, std::move(reply)});
    }
    return static_cast<std::int64_t>(count);
}

std::size_t ScriptedPort::read(std::uint8_t* data, std::size_t count) {
    const std::size_t n = std::min(count, arrived_.size());
    std::copy(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n), data);
    arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void ScriptedPort::processMessages() {
    if (!open_)
        return;
    auto due = std::stable_partition(pending_.begin(), pending_.end(),
                                     [&](const Pending& p) { return p.due <= clock_.now(); });
    Bytes delivered;
    for (auto it = pending_.begin(); it != due; ++it) {
        delivered.insert(delivered.end(), it->bytes.begin(), it->bytes.end());
    }
    pending_.erase(pending_.begin(), due);
    if (delivered.empty())
        return;
    arrived_.insert(arrived_.end(), delivered.begin(), delivered.end());
    notifyBytesReceived(arrived_.size());
}

}  // namespace nv7test
