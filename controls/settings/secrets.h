// Where the secrets among the settings (the mail password) are kept: the
// desktop's secret service, never the settings file. Requests are answered
// later, on the main thread, through their callbacks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class TQVSecretStore {
public:
    virtual ~TQVSecretStore() = default;
    // Keeps a secret under a key (an empty secret removes the key); done
    // tells whether it is kept.
    virtual void WriteSecret(const std::string& key, const std::string& secret,
                             std::function<void(bool kept)> done) = 0;
    // The secret of a key; none when there is none or the service is not
    // there.
    virtual void ReadSecret(const std::string& key,
                            std::function<void(std::optional<std::string> secret)> done) = 0;
};

// The desktop's secret service through QtKeychain, service "Quavertone7";
// never the plain-text fallback.
std::unique_ptr<TQVSecretStore> MakeKeychainSecretStore();

} // namespace qv
