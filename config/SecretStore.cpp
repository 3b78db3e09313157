#include "config/SecretStore.h"

#include "config/GHandle.h"
#include "config/WorkerThread.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr auto secretDeadline = std::chrono::seconds(5);
constexpr int busCallTimeoutMs = 3000;
const char* const secretsBusName = "org.freedesktop.secrets";

const SecretSchema* parlavoxSchema() {
    static const SecretSchema* schema =
        secret_schema_new("com.parlavox.app", SECRET_SCHEMA_NONE, "key", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// A cancellable that a timer thread cancels when the deadline passes before the guarded call returns. Without a
// thread for the timer the call is given up at once: unguarded, it could hold the main loop as long as the bus takes.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit) : timer(std::make_shared<Timer>()) {
        startWorkerThread([timer = timer, limit] { timer->watch(limit); },
                          [this](const std::system_error&) { g_cancellable_cancel(get()); });
    }
    ~Deadline() { timer->stop(); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* get() const { return timer->cancellable.get(); }

private:
    // Shared with the timer's thread, which may still be on its way out when the deadline is gone.
    struct Timer {
        void watch(std::chrono::milliseconds limit) {
            std::unique_lock<std::mutex> guard(lock);
            if (!wake.wait_for(guard, limit, [this] { return finished; })) {
                g_cancellable_cancel(cancellable.get());
            }
        }
        void stop() {
            {
                std::lock_guard<std::mutex> guard(lock);
                finished = true;
            }
            wake.notify_one();
        }

        GHandle<GCancellable> cancellable{g_cancellable_new()};
        std::mutex lock;
        std::condition_variable wake;
        bool finished = false;
    };

    std::shared_ptr<Timer> timer;
};

// A call to the bus daemon itself; nullptr when it fails or does not answer in time.
GVariant* callBusDaemon(GDBusConnection* bus, const char* method, GVariant* parameters, const char* replyType) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                       busCallTimeoutMs, nullptr, nullptr);
}

SecretStore::Service probeBus(GDBusConnection* bus) {
    g_autoptr(GVariant) owner = callBusDaemon(bus, "NameHasOwner", g_variant_new("(s)", secretsBusName), "(b)");
    if (owner == nullptr) {
        return SecretStore::Service::Failing;
    }
    gboolean owned = FALSE;
    g_variant_get(owner, "(b)", &owned);
    if (owned) {
        return SecretStore::Service::Present;
    }
    g_autoptr(GVariant) activatable = callBusDaemon(bus, "ListActivatableNames", nullptr, "(as)");
    if (activatable == nullptr) {
        return SecretStore::Service::Failing;
    }
    bool listed = false;
    g_autoptr(GVariantIter) names = nullptr;
    const gchar* name = nullptr;
    g_variant_get(activatable, "(as)", &names);
    while (g_variant_iter_loop(names, "&s", &name)) {
        listed = listed || g_str_equal(name, secretsBusName);
    }
    return listed ? SecretStore::Service::Present : SecretStore::Service::Absent;
}

} // namespace

SecretStore::Service SecretStore::probe() {
    Deadline deadline(secretDeadline);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.get(), &error);
    if (bus == nullptr) {
        return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? Service::Failing : Service::Absent;
    }
    return probeBus(bus);
}

namespace {

using ServicePtr = GHandle<SecretService>;
using ItemPtr = GHandle<SecretItem>;

// A connection of our own (not libsecret's shared one), so calls from several threads never share a proxy.
ServicePtr openService() {
    Deadline deadline(secretDeadline);
    return ServicePtr(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, deadline.get(), nullptr));
}

GHashTable* attributesOf(const std::string& keyName) {
    return secret_attributes_build(parlavoxSchema(), "key", keyName.c_str(), nullptr);
}

// Every item of the key name, locked or not; nothing when the search failed.
std::optional<std::vector<ItemPtr>> findItems(SecretService* service, const std::string& keyName) {
    Deadline deadline(secretDeadline);
    g_autoptr(GHashTable) attributes = attributesOf(keyName);
    g_autoptr(GError) error = nullptr;
    // The items pass to the vector, the list itself is freed here.
    g_autoptr(GList) found =
        secret_service_search_sync(service, parlavoxSchema(), attributes, SECRET_SEARCH_ALL, deadline.get(), &error);
    std::vector<ItemPtr> items;
    for (GList* item = found; item != nullptr; item = item->next) {
        items.emplace_back(static_cast<SecretItem*>(item->data));
    }
    if (error != nullptr) {
        return std::nullopt;
    }
    return items;
}

// A connection and every item of the key name in it; nothing when either fails.
struct KeyItems {
    ServicePtr service;
    std::vector<ItemPtr> items;
};

std::optional<KeyItems> openAndFind(const std::string& keyName) {
    ServicePtr service = openService();
    if (!service) {
        return std::nullopt;
    }
    std::optional<std::vector<ItemPtr>> items = findItems(service.get(), keyName);
    if (!items) {
        return std::nullopt;
    }
    return KeyItems{std::move(service), std::move(*items)};
}

std::vector<gpointer> lockedOf(const std::vector<ItemPtr>& items) {
    std::vector<gpointer> locked;
    for (const ItemPtr& item : items) {
        if (secret_item_get_locked(item.get())) {
            locked.push_back(item.get());
        }
    }
    return locked;
}

// Shows the keyring's unlock prompt for the objects and waits, without a deadline, until the user answers it: a
// prompt given up while it is shown can take the keyring daemon down. True when something was unlocked.
bool unlockWaitingForUser(SecretService* service, const std::vector<gpointer>& objects) {
    g_autoptr(GList) list = nullptr;
    for (gpointer object : objects) {
        list = g_list_append(list, object);
    }
    return secret_service_unlock_sync(service, list, nullptr, nullptr, nullptr) > 0;
}

// The secret of the first unlocked item, or nothing when none is unlocked or loading fails.
std::optional<std::string> loadUnlocked(const std::vector<ItemPtr>& items, bool& failed) {
    for (const ItemPtr& item : items) {
        if (secret_item_get_locked(item.get())) {
            continue;
        }
        Deadline deadline(secretDeadline);
        if (!secret_item_load_secret_sync(item.get(), deadline.get(), nullptr)) {
            failed = true;
            return std::nullopt;
        }
        g_autoptr(SecretValue) value = secret_item_get_secret(item.get());
        std::string secret;
        if (value != nullptr) {
            gsize length = 0;
            const gchar* data = secret_value_get(value, &length);
            secret.assign(data, length);
        }
        return secret;
    }
    return std::nullopt;
}

// Unlocks the default collection (where keys are stored) when it is locked, asking the user.
SecretStore::Outcome unlockDefaultCollection(SecretService* service) {
    g_autoptr(SecretCollection) collection = nullptr;
    {
        Deadline deadline(secretDeadline);
        g_autoptr(GError) error = nullptr;
        collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                      deadline.get(), &error);
        if (error != nullptr) {
            return SecretStore::Outcome::Failed;
        }
    }
    // No default collection yet: storing creates one (the keyring asks for its new password then).
    if (collection == nullptr) {
        return SecretStore::Outcome::Done;
    }
    if (secret_collection_get_locked(collection) && !unlockWaitingForUser(service, {collection})) {
        return SecretStore::Outcome::Locked;
    }
    return SecretStore::Outcome::Done;
}

} // namespace

SecretStore::Outcome SecretStore::lookup(const std::string& keyName, std::string& secret, Unlock unlock) {
    secret.clear();
    std::optional<KeyItems> key = openAndFind(keyName);
    if (!key) {
        return Outcome::Failed;
    }
    bool failed = false;
    std::optional<std::string> found = loadUnlocked(key->items, failed);
    if (!found && !failed && !key->items.empty()) {
        if (unlock == Unlock::Never || !unlockWaitingForUser(key->service.get(), lockedOf(key->items))) {
            return Outcome::Locked;
        }
        // The proxies may not have seen the change yet: search again.
        std::optional<std::vector<ItemPtr>> items = findItems(key->service.get(), keyName);
        if (!items) {
            return Outcome::Failed;
        }
        found = loadUnlocked(*items, failed);
        if (!found && !failed && !items->empty()) {
            return Outcome::Locked;
        }
    }
    if (failed) {
        return Outcome::Failed;
    }
    secret = found.value_or(std::string());
    return Outcome::Done;
}

SecretStore::Outcome SecretStore::store(const std::string& keyName, const std::string& secret) {
    ServicePtr service = openService();
    if (!service) {
        return Outcome::Failed;
    }
    if (Outcome unlocked = unlockDefaultCollection(service.get()); unlocked != Outcome::Done) {
        return unlocked;
    }
    g_autoptr(GHashTable) attributes = attributesOf(keyName);
    const std::string label = "Parlavox " + keyName;
    g_autoptr(SecretValue) value = secret_value_new(secret.c_str(), static_cast<gssize>(secret.size()), "text/plain");
    // No deadline: a keyring created here asks the user for its password first.
    const gboolean stored = secret_service_store_sync(
        service.get(), parlavoxSchema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, nullptr);
    return stored ? Outcome::Done : Outcome::Failed;
}

SecretStore::Outcome SecretStore::clear(const std::string& keyName) {
    std::optional<KeyItems> key = openAndFind(keyName);
    if (!key) {
        return Outcome::Failed;
    }
    const std::vector<gpointer> locked = lockedOf(key->items);
    if (!locked.empty() && !unlockWaitingForUser(key->service.get(), locked)) {
        return Outcome::Locked;
    }
    for (const ItemPtr& item : key->items) {
        Deadline deadline(secretDeadline);
        if (!secret_item_delete_sync(item.get(), deadline.get(), nullptr)) {
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}
