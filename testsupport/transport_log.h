// Records what the disc-engine transport hands to its callback: one message a call, with the
// shared block's info type and object counts read at that moment.
#pragma once

#include "DiscTransport.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace testsupport
{

struct TransportMessage {
    unsigned code;
    std::uint32_t type;
    std::uint64_t total, done;
};

class TransportLog
{
  public:
    // The transport's callback; its context is the log.
    static int Record(void* log, unsigned code, ROZUDERSHRMEM const* shared)
    {
        auto* self = static_cast<TransportLog*>(log);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_messages.push_back({code, discproto::Get32(shared, discproto::kOffInfoType),
                                    discproto::Get64(shared, discproto::kOffObjectTotal),
                                    discproto::Get64(shared, discproto::kOffObjectDone)});
        return 0;
    }

    std::vector<TransportMessage> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.clear();
    }

  private:
    mutable std::mutex m_lock;
    std::vector<TransportMessage> m_messages;
};

} // namespace testsupport
