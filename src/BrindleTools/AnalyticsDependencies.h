#pragma once
#include <string>

namespace BrindleTools {

// The analytics SDK's start-up check that what it needs is in place, fixing what it can. On a
// device this is the SDK's own dependency check; here the analytics sink is a file in the
// persistent data folder (OurGameAnalysis), so the check makes that folder where it is missing
// and makes sure the sink can be appended to. A file open and no more: it runs where it is called.
class AnalyticsDependencies {
public:
    enum class Status { Available, Unavailable };

    // `detail`: the sink's path, or why it cannot be written.
    static Status CheckAndFixDependencies(std::string& detail);
};

}  // namespace BrindleTools
