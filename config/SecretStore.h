#pragma once

#include <string>

// The API keys in the desktop's Secret Service (libsecret), one item per key name under the schema
// "com.parlavox.app" with the attribute "key" = the key name. Secrets are never logged or put into error texts.
//
// A keyring can be locked. Reading without asking never shows the keyring's unlock prompt and gives up after a
// few seconds, so it is safe on the main loop. Reading with asking, storing and clearing show the prompt when the
// keyring is locked and then wait for the user as long as the prompt is up: run them off the main loop.
class SecretStore {
public:
    enum class Service {
        Present, // a Secret Service owns its bus name or can be started by the bus
        Absent,  // no session bus, or no Secret Service on it
        Failing, // the bus did not answer in time
    };

    // Whether a Secret Service can be reached at all.
    static Service probe();

    enum class Outcome {
        Done,
        Locked, // the keyring is locked and was not unlocked (not asked, or the user cancelled the prompt)
        Failed, // the store failed or gave no answer in time
    };

    enum class Unlock { Never, AskUser };

    // The stored secret ("" when there is none).
    static Outcome lookup(const std::string& keyName, std::string& secret, Unlock unlock = Unlock::Never);
    // Stores or replaces the secret of the key name.
    static Outcome store(const std::string& keyName, const std::string& secret);
    // Deletes the secret of the key name; deleting a missing secret is Done.
    static Outcome clear(const std::string& keyName);
};
