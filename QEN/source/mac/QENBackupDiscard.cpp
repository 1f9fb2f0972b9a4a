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

std::vector<std::string> QENBackupDiscard::Take()
{
    std::vector<std::string> taken;
    taken.swap(backups_);
    return taken;
}
