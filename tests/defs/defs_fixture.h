// The fixture of the definition tests: a fresh definition context, the logs in a temporary
// folder, and reading and writing record bodies through real record files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/save_record.h"
#include "defs/def_context.h"
#include "support/temp_dir.h"

// The layout of data version v that the kind of `fresh` and `other` shares, against a body of that
// version built by hand: both records (two records of the kind, in states of their own) register
// exactly the members of the shared layout, and the fields and strings that `fresh` reads from
// the body with it are written back, with g_nDataVersion at v, as the body holds them.
void ExpectLayoutOfVersion(cSaveRecord& fresh, const cSaveRecord& other, int v, const std::string& body);

class DefsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a record file of the data version holding body, opens it and runs read on its
  // reader. Returns the number of bytes read leaves unread, or -1 when the reader failed.
  long long ReadFile(int version, const std::string& body, const std::function<void(cRecordReader&)>& read);
  template <class R>
  long long Load(R& rec, int version, const std::string& body) {
    return ReadFile(version, body, [&](cRecordReader& in) { rec.Load(in); });
  }
  // The bytes that write puts after the data version of a record file.
  std::string WriteFile(const std::function<void(FILE*)>& write);
  template <class R>
  std::string Save(R& rec) {
    return WriteFile([&](FILE* fp) { rec.Save(fp); });
  }

  // The version gates of a record against the layout of its byte builder: at both versions of
  // every pair of LayoutGateVersions from `first` to the current version, a record made by
  // `make` registers as many fields as the body stores and reads the body to its end.
  void ExpectGatesOfLayout(const std::function<std::unique_ptr<cSaveRecord>()>& make,
                           const std::function<std::string(int)>& bodyOf, int first = 100);

  CoreTestEnv env;
};
