/*
 * Wraps raw libfido2 objects so each is released once by the object that owns it. Fido2Handle
 * serves any object with a pointer-to-pointer free function. The device list and the device have
 * their own types: freeing the list needs its capacity, and a device must be closed before it is
 * freed. All three are move-only; a moved-from object holds null, and its destructor then does
 * nothing.
 */
#pragma once

#include <fido.h>
#include <utility>

// One libfido2 object, freed with its own free function; move-only.
template <typename T, void (*Free)(T**)> class Fido2Handle {
public:
    explicit Fido2Handle(T* handle)
        : handle_(handle) {}
    Fido2Handle(Fido2Handle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    // Swapping gives this object's old handle to `other`, whose destructor frees it, so the old
    // handle is neither leaked nor freed here.
    Fido2Handle& operator=(Fido2Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Fido2Handle(const Fido2Handle&) = delete;
    Fido2Handle& operator=(const Fido2Handle&) = delete;
    ~Fido2Handle() {
        if (handle_)
            Free(&handle_);
    }

    T* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    T* handle_;
};

using Fido2Cred = Fido2Handle<fido_cred_t, fido_cred_free>;
using Fido2Assert = Fido2Handle<fido_assert_t, fido_assert_free>;

// The list of attached authenticators that fido_dev_info_manifest fills.
class Fido2DeviceList {
public:
    // The capacity bounds how many authenticators scan() can report, and fido_dev_info_free must
    // get the same value, which is why capacity_ keeps it.
    explicit Fido2DeviceList(size_t capacity)
        : list_(fido_dev_info_new(capacity))
        , capacity_(capacity) {}
    Fido2DeviceList(Fido2DeviceList&& other) noexcept
        : list_(std::exchange(other.list_, nullptr))
        , capacity_(other.capacity_)
        , found_(other.found_) {}
    Fido2DeviceList& operator=(Fido2DeviceList&&) = delete;
    Fido2DeviceList(const Fido2DeviceList&) = delete;
    Fido2DeviceList& operator=(const Fido2DeviceList&) = delete;
    ~Fido2DeviceList() {
        if (list_)
            fido_dev_info_free(&list_, capacity_);
    }

    // Scans the system; false when the scan itself fails.
    bool scan() { return list_ && fido_dev_info_manifest(list_, capacity_, &found_) == FIDO_OK; }
    size_t found() const { return found_; }
    // Callers keep index below found(), as the loop in openAuthenticator does.
    const char* path(size_t index) const {
        return fido_dev_info_path(fido_dev_info_ptr(list_, index));
    }

private:
    fido_dev_info_t* list_;
    size_t capacity_;
    size_t found_ = 0;
};

// One authenticator, open from a successful open() until the object ends.
class Fido2Device {
public:
    Fido2Device()
        : dev_(fido_dev_new()) {}
    Fido2Device(Fido2Device&& other) noexcept
        : dev_(std::exchange(other.dev_, nullptr))
        , open_(std::exchange(other.open_, false)) {}
    Fido2Device& operator=(Fido2Device&&) = delete;
    Fido2Device(const Fido2Device&) = delete;
    Fido2Device& operator=(const Fido2Device&) = delete;
    ~Fido2Device() {
        if (open_)
            fido_dev_close(dev_);
        if (dev_)
            fido_dev_free(&dev_);
    }

    // A failed fido_dev_new leaves dev_ null, which is reported here as FIDO_ERR_INTERNAL. open_
    // records success so that the destructor closes only a device that actually opened.
    int open(const char* path) {
        if (!dev_)
            return FIDO_ERR_INTERNAL;
        const int rc = fido_dev_open(dev_, path);
        open_ = rc == FIDO_OK;
        return rc;
    }
    fido_dev_t* get() const { return dev_; }

private:
    fido_dev_t* dev_;
    bool open_ = false;
};
