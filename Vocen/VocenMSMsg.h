#pragma once
// VocenMSMsg: a plain record of one short message. It points at its data without copying or
// freeing it; whoever makes one keeps the bytes alive for as long as the record is used.

#include <cstdint>

namespace vocen {

class VocenMSMsg {
  public:
    VocenMSMsg(bool bSend, std::uint32_t sesid, std::uint32_t type, std::uint32_t time,
               std::uint32_t len, const void* contant)
        : bSend_(bSend), sesid_(sesid), type_(type), time_(time), len_(len), contant_(contant) {}

    bool bSend() const { return bSend_; }
    void setBSend(bool value) { bSend_ = value; }
    std::uint32_t sesid() const { return sesid_; }
    void setSesid(std::uint32_t value) { sesid_ = value; }
    std::uint32_t type() const { return type_; }
    void setType(std::uint32_t value) { type_ = value; }
    std::uint32_t time() const { return time_; }
    void setTime(std::uint32_t value) { time_ = value; }
    // The byte count of the data.
    std::uint32_t len() const { return len_; }
    void setLen(std::uint32_t value) { len_ = value; }
    const void* contant() const { return contant_; }
    void setContant(const void* value) { contant_ = value; }

  private:
    bool bSend_;
    std::uint32_t sesid_;
    std::uint32_t type_;
    std::uint32_t time_;
    std::uint32_t len_;
    const void* contant_;
};

}  // namespace vocen
