#pragma once
// FeedEdit: the feedback form's phone number and e-mail address, kept for the whole run of the
// process (the edit screen writes them, the form shows and sends them). Main thread only; the
// instance is made once, under a lock.

#include <optional>
#include <string>

namespace application {

class FeedEdit {
  public:
    static FeedEdit& shared();

    const std::optional<std::string>& phone() const { return phone_; }
    void setPhone(std::optional<std::string> phone) { phone_ = std::move(phone); }
    const std::optional<std::string>& email() const { return email_; }
    void setEmail(std::optional<std::string> email) { email_ = std::move(email); }

  private:
    FeedEdit() = default;
    std::optional<std::string> phone_;
    std::optional<std::string> email_;
};

}  // namespace application
