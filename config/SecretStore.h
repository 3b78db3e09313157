#pragma once

#include <string>

// The API keys in the desktop's Secret Service (libsecret), one item per key name under the schema
// "com.parlavox.app" with the attribute "key" = the key name. Every call gives up after a few seconds, so a
// locked keyring waiting on an unlock prompt, or a service that does not answer, never blocks without bound.
// Secrets are never logged or put into error texts.
class SecretStore {
public:
    enum class Service {
        Present, // a Secret Service owns its bus name or can be started by the bus
        Absent,  // no session bus, or no Secret Service on it
        Failing, // the bus did not answer in time
    };

    // Whether a Secret Service can be reached at all.
    static Service probe();

    enum class Outcome { Done, Failed };

    // The stored secret ("" when there is none); Failed when the store failed or gave no answer in time.
    static Outcome lookup(const std::string& keyName, std::string& secret);
    // Stores or replaces the secret of the key name.
    static Outcome store(const std::string& keyName, const std::string& secret);
    // Deletes the secret of the key name; deleting a missing secret is Done.
    static Outcome clear(const std::string& keyName);
};
