#include "QENBackupDiscard.h"

#include <utility>

namespace {

thread_local QENBackupDiscard* gInForce = nullptr;

}  // namespace

QENBackupDiscard::QENBackupDiscard() : previous_(gInForce)
{
    gInForce = this;
}

QENBackupDiscard::~QENBackupDiscard()
{
    gInForce = previous_;
}

QENBackupDiscard* QENBackupDiscard::InForce()
{
    return gInForce;
}

void QENBackupDiscard::Add(const std::string& backup)
{
    const std::string::size_type slash = backup.find_last_of('/');
    if (!folders_.empty() && slash != std::string::npos && folders_.count(backup.substr(0, slash)) != 0)
        return;
    removal_.Add(backup);
    empty_ = false;
}

void QENBackupDiscard::AddFolder(const std::string& backup)
{
    folders_.insert(backup);
    removal_.AddTree(backup);
    empty_ = false;
}

void QENBackupDiscard::Finish(std::function<void(bool removed)> then)
{
    removal_.Finish(std::move(then));
}
