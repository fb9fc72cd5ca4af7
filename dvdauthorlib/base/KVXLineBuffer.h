// Cuts a byte stream into lines ended by LF, CR or CRLF (the ends are not part of the line).
#pragma once

#include <cstddef>
#include <string>

class KVXLineBuffer
{
  public:
    // A line that grows to this many bytes without an end is delivered as it is.
    static constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

    // Delivers every line completed by `data`; `deliver` is called as deliver(std::string const&).
    template <class Deliver> void Feed(char const* data, std::size_t size, Deliver&& deliver)
    {
        for (std::size_t i = 0; i < size; ++i) {
            char const c = data[i];
            bool const lfAfterCr = m_afterCr && c == '\n';
            m_afterCr = false;
            if (lfAfterCr) continue;
            if (c == '\n' || c == '\r') {
                deliver(m_line);
                m_line.clear();
                m_afterCr = c == '\r';
                continue;
            }
            m_line += c;
            if (m_line.size() >= kMaxLineBytes) {
                deliver(m_line);
                m_line.clear();
            }
        }
    }

    // At the end of the stream: delivers a last line that has no line end.
    template <class Deliver> void Finish(Deliver&& deliver)
    {
        if (!m_line.empty()) deliver(m_line);
        m_line.clear();
        m_afterCr = false;
    }

  private:
    std::string m_line;
    bool m_afterCr = false; // the last byte was a CR: an LF right after it ends nothing
};
