// The real machine's cores on Windows: the processor performance counter through PDH (what Task
// Manager shows: "% Processor Performance" of "Processor Frequency", per processor), and each
// core's efficiency class. pdh.dll is loaded when first asked, so that the library links nothing
// more than Windows' own kernel and a machine without it says so.

#include <windows.h>

#include <pdh.h>
#include <pdhmsg.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/machine/RealMachine.h"
#include "engine/machine/windows/ProcessorGroups.h"

namespace engine {

namespace {

using OpenQueryCall = PDH_STATUS(WINAPI*)(LPCWSTR, DWORD_PTR, PDH_HQUERY*);
using AddCounterCall = PDH_STATUS(WINAPI*)(PDH_HQUERY, LPCWSTR, DWORD_PTR, PDH_HCOUNTER*);
using CollectCall = PDH_STATUS(WINAPI*)(PDH_HQUERY);
using ArrayCall = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, DWORD, LPDWORD, LPDWORD,
                                      PPDH_FMT_COUNTERVALUE_ITEM_W);

// The asterisk matches every instance of the counter, so one counter handle yields a whole array
// of values, one per instance. The names are the English ones, which PdhAddEnglishCounterW takes
// whatever language Windows runs in.
constexpr const wchar_t* kPerformancePath = L"\\Processor Information(*)\\% Processor Performance";
constexpr const wchar_t* kFrequencyPath = L"\\Processor Information(*)\\Processor Frequency";

std::string StatusText(const char* what, PDH_STATUS status) {
  // The prefix, eight hexadecimal digits and the closing zero take 11 characters, so 16 are
  // enough.
  char hex[16];
  snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(status));
  return std::string(what) + " fails with PDH status " + hex;
}

// A name the module does not export comes back as null, which the caller has to test before
// calling. The step through void* keeps compilers quiet about a cast between unrelated function
// types.
template <typename Call>
Call Function(HMODULE module, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The query, opened once with both counters for every instance.
struct Query {
  // Empty as long as the query can be used; ProcessorPerformance tests it before touching the
  // handles.
  std::string Failure;  // why there is none
  PDH_HQUERY Handle = nullptr;
  PDH_HCOUNTER Performance = nullptr;
  PDH_HCOUNTER Frequency = nullptr;
  CollectCall Collect = nullptr;
  ArrayCall Array = nullptr;
  // Set after the first collection that succeeds; until then a rate counter has no earlier sample
  // to be compared with.
  bool Collected = false;
};

// Runs once for the process, so a failure found here is the answer to each later call too. The
// module is not freed, because Collect and Array keep pointing into it.
Query OpenQuery() {
  Query query;
  const HMODULE pdh = LoadLibraryW(L"pdh.dll");
  if (pdh == nullptr) {
    query.Failure = "pdh.dll cannot be loaded";
    return query;
  }
  const auto open = Function<OpenQueryCall>(pdh, "PdhOpenQueryW");
  const auto add = Function<AddCounterCall>(pdh, "PdhAddEnglishCounterW");
  query.Collect = Function<CollectCall>(pdh, "PdhCollectQueryData");
  query.Array = Function<ArrayCall>(pdh, "PdhGetFormattedCounterArrayW");
  if (open == nullptr || add == nullptr || query.Collect == nullptr || query.Array == nullptr) {
    query.Failure = "pdh.dll lacks the calls this program uses";
    return query;
  }
  // A null data source asks for live values rather than those of a log file.
  PDH_STATUS status = open(nullptr, 0, &query.Handle);
  if (status == ERROR_SUCCESS) {
    // Each further step runs only when the one before succeeded, so status keeps the first error
    // for the message.
    status = add(query.Handle, kPerformancePath, 0, &query.Performance);
  }
  if (status == ERROR_SUCCESS) {
    status = add(query.Handle, kFrequencyPath, 0, &query.Frequency);
  }
  if (status != ERROR_SUCCESS) {
    query.Failure = StatusText("adding \\Processor Information(*)'s counters", status);
  }
  return query;
}

// Turns each UTF-16 unit outside ASCII into a question mark, and a null pointer into an empty
// string. The result is what instances are parsed from and matched by.
std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) {
    narrow.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  }
  return narrow;
}

// Every instance's value of one counter, by its name; false when PDH gives none.
bool Values(const Query& query, PDH_HCOUNTER counter,
            std::vector<std::pair<std::string, double>>& out, std::vector<bool>& valid,
            PDH_STATUS& status) {
  DWORD bytes = 0;
  DWORD count = 0;
  // Called without a buffer, PDH answers PDH_MORE_DATA and the bytes it needs. Any other status
  // means there is no array to fetch. The constant is an unsigned number and PDH_STATUS a signed
  // one, hence the cast.
  status = query.Array(counter, PDH_FMT_DOUBLE, &bytes, &count, nullptr);
  if (status != static_cast<PDH_STATUS>(PDH_MORE_DATA)) {
    return false;
  }
  // The size covers the items and, behind them, the name strings they point to, so it is more than
  // count times the item size. The names must be copied out before this buffer goes, which Narrow
  // does.
  std::vector<unsigned char> buffer(bytes);
  auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  status = query.Array(counter, PDH_FMT_DOUBLE, &bytes, &count, items);
  if (status != ERROR_SUCCESS) {
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    // A value is kept even when its status is bad, so that out and valid stay in step index by
    // index.
    out.emplace_back(Narrow(items[i].szName), items[i].FmtValue.doubleValue);
    valid.push_back(items[i].FmtValue.CStatus == PDH_CSTATUS_VALID_DATA ||
                    items[i].FmtValue.CStatus == PDH_CSTATUS_NEW_DATA);
  }
  return true;
}

}  // namespace

// A rate counter gives a value for the time between two collections, so the first collection's
// samples are not valid.
Readout<std::vector<ProcessorPerformanceSample>> RealMachine::ProcessorPerformance() {
  // Held over the collection and the reading of both arrays, so that two threads cannot mix their
  // collections or both take theirs for the first.
  static std::mutex lock;
  static Query query = OpenQuery();
  const std::lock_guard<std::mutex> held(lock);
  using Samples = std::vector<ProcessorPerformanceSample>;
  if (!query.Failure.empty()) {
    return Readout<Samples>::Missing(query.Failure);
  }
  // One collection samples both counters, so a core's percentage and frequency belong to the same
  // moment.
  const PDH_STATUS collected = query.Collect(query.Handle);
  if (collected != ERROR_SUCCESS) {
    return Readout<Samples>::Missing(StatusText("PdhCollectQueryData", collected));
  }
  // Noted only after a collection that succeeded, so a failed one does not count as the start of
  // an interval.
  const bool first = !query.Collected;
  query.Collected = true;
  std::vector<std::pair<std::string, double>> performance;
  std::vector<std::pair<std::string, double>> frequency;
  std::vector<bool> performanceValid;
  std::vector<bool> frequencyValid;
  PDH_STATUS status = ERROR_SUCCESS;
  if (!Values(query, query.Performance, performance, performanceValid, status) ||
      !Values(query, query.Frequency, frequency, frequencyValid, status)) {
    // After a single collection PDH may have no rate to format. That is no failure: the empty list
    // tells the caller to ask again, and CoreClockSampling reads it as a counter still starting.
    if (first) {
      return Readout<Samples>::Of({});
    }
    return Readout<Samples>::Missing(StatusText("PdhGetFormattedCounterArrayW", status));
  }
  const std::vector<ProcessorGroup> groups = WindowsProcessorGroups();
  Samples samples;
  for (std::size_t i = 0; i < performance.size(); ++i) {
    const std::optional<GroupProcessor> where = ParseProcessorInstance(performance[i].first);
    if (!where) {
      continue;
    }
    ProcessorPerformanceSample sample;
    sample.Cpu = CpuNumber(groups, *where);
    sample.Instance = performance[i].first;
    sample.PerformancePercent = performance[i].second;
    // The two arrays are fetched by separate calls, so they are matched by instance name and not
    // by position. Without a match the sample keeps its default frequency and validity.
    for (std::size_t j = 0; j < frequency.size(); ++j) {
      if (frequency[j].first == sample.Instance) {
        sample.FrequencyMegahertz = frequency[j].second;
        sample.Valid = !first && performanceValid[i] && frequencyValid[j];
      }
    }
    // A negative number means the instance maps to no CPU of the current groups, so it is dropped.
    if (sample.Cpu >= 0) {
      samples.push_back(sample);
    }
  }
  return Readout<Samples>::Of(std::move(samples));
}

// PROCESSOR_RELATIONSHIP's byte after Flags is the core's EfficiencyClass (mingw-w64's header
// still calls it Reserved[0]).
Readout<std::vector<CpuEfficiency>> RealMachine::EfficiencyClasses() {
  using Classes = std::vector<CpuEfficiency>;
  DWORD bytes = 0;
  // This call is expected to fail and only fills in the size; bytes left at zero means there is
  // nothing to read.
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &bytes);
  if (bytes == 0) {
    return Readout<Classes>::Missing("Windows does not describe its processor cores");
  }
  std::vector<unsigned char> buffer(bytes);
  if (!GetLogicalProcessorInformationEx(
          RelationProcessorCore,
          reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data()), &bytes)) {
    return Readout<Classes>::Missing("Windows does not describe its processor cores");
  }
  const std::vector<ProcessorGroup> groups = WindowsProcessorGroups();
  Classes classes;
  // The records differ in length, so the walk advances by each record's own Size and not by the
  // size of the type.
  for (DWORD at = 0; at < bytes;) {
    const auto* info =
        reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + at);
    // A record of size zero would keep the walk on the same spot for ever.
    if (info->Size == 0) {
      break;
    }
    const PROCESSOR_RELATIONSHIP& core = info->Processor;
    const int efficiency = core.Reserved[0];
    for (WORD g = 0; g < core.GroupCount; ++g) {
      const GROUP_AFFINITY& mask = core.GroupMask[g];
      // Each set bit is one logical processor of the core, so hardware threads sharing a core get
      // an entry each with the same class. A mask of 0xC in group 0, for example, gives processors
      // 2 and 3 of that group.
      for (int number = 0; number < 64; ++number) {
        if ((static_cast<std::uint64_t>(mask.Mask) >> number & 1U) != 0) {
          const int cpu = CpuNumber(groups, GroupProcessor{mask.Group, number});
          if (cpu >= 0) {
            classes.push_back(CpuEfficiency{cpu, efficiency});
          }
        }
      }
    }
    at += info->Size;
  }
  return Readout<Classes>::Of(std::move(classes));
}

// Linux's perf events and /dev/cpu/N/msr have no counterpart here.
int RealMachine::OpenCpuEvent(const PerfEventSpec&, int) {
  // Errors are negative errno values, as on Linux, because CoreClockSampling negates them to name
  // them.
  return -ENOENT;
}

int RealMachine::ReadCpuEvent(int, PerfCount&) {
  return -ENOENT;
}

int RealMachine::OpenCpuMsr(int) {
  return -ENOENT;
}

int RealMachine::ReadMsr(int, std::uint32_t, std::uint64_t&) {
  return -ENOENT;
}

// No call above hands out a handle, so there is nothing to close.
void RealMachine::CloseCounter(int) {}

}  // namespace engine
