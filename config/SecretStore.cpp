#include "config/SecretStore.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr auto secretDeadline = std::chrono::seconds(5);
constexpr int busCallTimeoutMs = 3000;
const char* const secretsBusName = "org.freedesktop.secrets";

const SecretSchema* parlavoxSchema() {
    static const SecretSchema* schema =
        secret_schema_new("com.parlavox.app", SECRET_SCHEMA_NONE, "key", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// A cancellable that a timer thread cancels when the deadline passes before the guarded call returns.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : cancellable(g_cancellable_new()), timer([this, limit] { watch(limit); }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        wake.notify_one();
        timer.join();
        g_object_unref(cancellable);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* get() const { return cancellable; }

private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock);
        if (!wake.wait_for(guard, limit, [this] { return finished; })) {
            g_cancellable_cancel(cancellable);
        }
    }

    GCancellable* cancellable;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread timer;
};

// A call to the bus daemon itself; nullptr when it fails or does not answer in time.
GVariant* callBusDaemon(GDBusConnection* bus, const char* method, GVariant* parameters, const char* replyType) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters, G_VARIANT_TYPE(replyType),
                                                  G_DBUS_CALL_FLAGS_NONE, busCallTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    return reply;
}

SecretStore::Service probeBus(GDBusConnection* bus) {
    GVariant* owner = callBusDaemon(bus, "NameHasOwner", g_variant_new("(s)", secretsBusName), "(b)");
    if (owner == nullptr) {
        return SecretStore::Service::Failing;
    }
    gboolean owned = FALSE;
    g_variant_get(owner, "(b)", &owned);
    g_variant_unref(owner);
    if (owned) {
        return SecretStore::Service::Present;
    }
    GVariant* activatable = callBusDaemon(bus, "ListActivatableNames", nullptr, "(as)");
    if (activatable == nullptr) {
        return SecretStore::Service::Failing;
    }
    bool listed = false;
    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    g_variant_get(activatable, "(as)", &names);
    while (g_variant_iter_loop(names, "&s", &name)) {
        listed = listed || g_str_equal(name, secretsBusName);
    }
    g_variant_iter_free(names);
    g_variant_unref(activatable);
    return listed ? SecretStore::Service::Present : SecretStore::Service::Absent;
}

} // namespace

SecretStore::Service SecretStore::probe() {
    Deadline deadline(secretDeadline);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.get(), &error);
    if (bus == nullptr) {
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        return cancelled ? Service::Failing : Service::Absent;
    }
    Service result = probeBus(bus);
    g_object_unref(bus);
    return result;
}

SecretStore::Outcome SecretStore::lookup(const std::string& keyName, std::string& secret) {
    secret.clear();
    Deadline deadline(secretDeadline);
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(parlavoxSchema(), deadline.get(), &error, "key", keyName.c_str(), nullptr);
    if (error != nullptr) {
        g_clear_error(&error);
        secret_password_free(found);
        return Outcome::Failed;
    }
    if (found != nullptr) {
        secret.assign(found);
        secret_password_free(found);
    }
    return Outcome::Done;
}

SecretStore::Outcome SecretStore::store(const std::string& keyName, const std::string& secret) {
    Deadline deadline(secretDeadline);
    GError* error = nullptr;
    const std::string label = "Parlavox " + keyName;
    gboolean stored =
        secret_password_store_sync(parlavoxSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                   deadline.get(), &error, "key", keyName.c_str(), nullptr);
    g_clear_error(&error);
    return stored ? Outcome::Done : Outcome::Failed;
}

SecretStore::Outcome SecretStore::clear(const std::string& keyName) {
    Deadline deadline(secretDeadline);
    GError* error = nullptr;
    secret_password_clear_sync(parlavoxSchema(), deadline.get(), &error, "key", keyName.c_str(), nullptr);
    bool failed = error != nullptr;
    g_clear_error(&error);
    return failed ? Outcome::Failed : Outcome::Done;
}
