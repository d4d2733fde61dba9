#include "sim/model/InterfaceBoard.h"

namespace nv7sim {

using namespace rw;

InterfaceBoard::InterfaceBoard(const DeviceConfig& config) : config_(config), parameters_(256) {}

InterfaceBoard::Taken InterfaceBoard::take(std::uint8_t byte, std::uint64_t atMicros,
                                           bool readerWriterIdle) {
    Taken taken;
    if (!pending_.empty() && atMicros - lastMicros_ > config_.timings.frameGap) {
        taken.forward.swap(pending_);
    }
    lastMicros_ = atMicros;
    if (pending_.empty() && (byte != kStx || !readerWriterIdle || !taken.forward.empty())) {
        taken.forward.push_back(byte);
        return taken;
    }
    pending_.push_back(byte);
    std::size_t n = pending_.size();
    bool prefixOk = (n < 2 || pending_[1] == 0x00) && (n < 3 || pending_[2] == kBoardCommand);
    if (!prefixOk) {
        taken.forward.insert(taken.forward.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return taken;
    }
    if (n < 4 || n < pending_[3] + 7u)
        return taken;
    std::size_t length = pending_[3];
    if (pending_[4 + length] != kEtx || pending_[6 + length] != kCr) {
        taken.forward.insert(taken.forward.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return taken;
    }
    Request request;
    request.key.protocol = Protocol::InterfaceBoard;
    request.key.frameCommand = kBoardCommand;
    request.key.code = length > 0 ? pending_[4] : 0;
    request.sumOk = frameSum(pending_.data(), 5 + length) == pending_[5 + length];
    request.secret.assign(n, false);
    request.bytes.swap(pending_);
    taken.request = std::move(request);
    return taken;
}

Outcome InterfaceBoard::reply(std::uint8_t response, const std::vector<std::uint8_t>& data) {
    Outcome out;
    out.reply = frame(response, data);
    out.sumIndex = out.reply.size() - 2;
    return out;
}

Outcome InterfaceBoard::errorResponse(const Request& request, std::uint8_t code) {
    if (request.bytes[3] == 0)
        return reply(code, {});
    return reply(code, {request.key.code});
}

Outcome InterfaceBoard::execute(const Request& request) {
    if (!request.sumOk)
        return errorResponse(request, kFrameCheckError);
    std::vector<std::uint8_t> data(request.bytes.begin() + 4,
                                   request.bytes.begin() + 4 + request.bytes[3]);
    if (data.empty())
        return errorResponse(request, kUnknownCommand);
    switch (data[0]) {
        case Restart: {
            Outcome out = reply(kAccepted, {Restart});
            out.restartBoard = true;
            return out;
        }
        case Parameter:
            if (data.size() < 3)
                return errorResponse(request, kRefused);
            parameters_[data[1]].assign(data.begin() + 2, data.end());
            return reply(kAccepted, {Parameter, data[1]});
        case RomVersion: {
            std::string version = config_.interfaceBoardVersion;
            version.resize(9, ' ');
            std::vector<std::uint8_t> out;
            out.reserve(1 + version.size());
            out.push_back(RomVersion);
            out.insert(out.end(), version.begin(), version.end());
            return reply(kAccepted, out);
        }
        default:
            return errorResponse(request, kUnknownCommand);
    }
}

std::vector<std::uint8_t> InterfaceBoard::parameter(std::uint8_t number) const {
    return parameters_[number];
}

}  // namespace nv7sim
