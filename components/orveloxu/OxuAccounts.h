// The client's account store: access data by service key in a 0600 file of the configuration
// folder, passwords sealed for the user.
#pragma once

#include <map>
#include <string>

namespace oxu {

struct Account {
    std::string email;
    std::string password;
    std::string nickname;
};

// $MOVANTO_OXU_ACCOUNTS when set (tests), else <ConfigFolder>/oxu_accounts.
std::string AccountsPath();
// The stored accounts; a line whose password cannot be unsealed keeps an empty password.
std::map<std::string, Account> LoadAccounts();
// Writes all of them through a 0600 temporary file renamed over the store.
bool SaveAccounts(const std::map<std::string, Account>& accounts);

} // namespace oxu
