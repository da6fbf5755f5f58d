#pragma once
// Small pieces the interface and tile tests share.
#include "credential_store.h"

namespace UiTestSupport {

// A keystore that holds nothing and accepts every write, so a settings store
// made by a test never reaches the real one.
class EmptyCredentialStore : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};

}  // namespace UiTestSupport
