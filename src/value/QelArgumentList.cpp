#include <cstdint>
#include <unordered_set>

#include "dotnetinvoker/QelValue.h"

namespace DotNetNS {

CQelArgumentList::CQelArgumentList() : m_bManageMemory(1) {}

CQelArgumentList::CQelArgumentList(int32_t bManageMemory) : m_bManageMemory(bManageMemory) {}

CQelArgumentList::~CQelArgumentList() { Reset(); }

void CQelArgumentList::Release() { delete this; }

void CQelArgumentList::Reset() {
    // Empty the list before releasing, so that a value whose release reaches
    // back into this list finds it empty rather than half torn down.
    std::vector<IQelValue*> entries;
    entries.swap(m_vctArguments);
    if (!m_bManageMemory) return;

    // A value added twice is still released only once. Short lists are
    // searched directly; long ones keep a set of what has been released.
    constexpr size_t kDirectSearchLimit = 32;
    if (entries.size() <= kDirectSearchLimit) {
        for (size_t i = 0; i < entries.size(); ++i) {
            IQelValue* p = entries[i];
            if (!p) continue;
            bool seen = false;
            for (size_t j = 0; j < i && !seen; ++j) seen = entries[j] == p;
            if (!seen) p->Release();
        }
        return;
    }
    std::unordered_set<IQelValue*> released;
    released.reserve(entries.size());
    for (IQelValue* p : entries)
        if (p && released.insert(p).second) p->Release();
}

void CQelArgumentList::AddArgument(IQelValue* pArg) { m_vctArguments.push_back(pArg); }

IQelValue* CQelArgumentList::GetArgument(uint32_t iIndex) {
    if (iIndex >= m_vctArguments.size()) return nullptr;
    return m_vctArguments[iIndex];
}

int32_t CQelArgumentList::GetCount() {
    constexpr size_t kMax = static_cast<size_t>(INT32_MAX);
    return static_cast<int32_t>(m_vctArguments.size() > kMax ? kMax : m_vctArguments.size());
}

}  // namespace DotNetNS
