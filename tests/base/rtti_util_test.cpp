/*
 * Tests the registry that creates objects by a module-qualified class name. A class is registered
 * under U followed by its name without the leading T, a dot, and then the class name. CreateObject
 * looks the name up and calls its creator. CreateObjectAs also checks the result against a base
 * class, and CreateComponent passes an owner to the constructor. Unknown names are both logged to
 * the Global logger and thrown as Error.
 */
#include "base/rtti_util.h"

#include <gtest/gtest.h>

#include "log/log_appender.h"
#include "options/fake_session_classes.h"
#include "options/source_options.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

class TProbe : public TObject {};

/// A component: constructed with the object that owns it.
class TProbeComponent : public TObject {
 public:
  explicit TProbeComponent(TObject* owner) : Owner(owner) {}
  TObject* Owner;
};

class RttiUtilTest : public ::testing::Test {
 protected:
  // Registering the fake classes gives the table source options name a creator, which later tests
  // create by name.
  void SetUp() override { testing::RegisterFakeSessionClasses(); }
  testing::ScopedHome home_;
};

TEST_F(RttiUtilTest, QualifiedNameIsModuleDotClass) {
  EXPECT_EQ(TRttiUtil::QualifiedNameOf("TTableSourceOptions"),
            "UTableSourceOptions.TTableSourceOptions");
  EXPECT_EQ(TRttiUtil::QualifiedNameOf("T1ItemSourceSetOptions"),
            "U1ItemSourceSetOptions.T1ItemSourceSetOptions");
  EXPECT_EQ(ClassNameOfType(typeid(testing::TSomething)), "TSomething");
}

TEST_F(RttiUtilTest, CreatesARegisteredClassByItsQualifiedName) {
  TRttiUtil::RegisterClass<TProbe>();
  ASSERT_TRUE(TRttiUtil::IsRegistered("UProbe.TProbe"));
  auto object = TRttiUtil::CreateObject("UProbe.TProbe");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ClassName(), "TProbe");
  EXPECT_NE(dynamic_cast<TProbe*>(object.get()), nullptr);

  // A name registered by hand creates whatever its creator makes.
  auto options = TRttiUtil::CreateObject("UTableSourceOptions.TTableSourceOptions");
  EXPECT_EQ(options->ClassName(), "TFakeTableSourceOptions");
}

// The empty name takes the same path and gives the same message with nothing after the colon. Each
// failure must log exactly one error line, so the log is cleared before each name.
TEST_F(RttiUtilTest, UnknownNameIsLoggedAndRaised) {
  TMemoryLogAppender log;
  GetLogger("Global").AddAppender(&log);
  for (const std::string name : {"UNeverRegistered.TNeverRegistered", ""}) {
    SCOPED_TRACE(name);
    log.Clear();
    try {
      TRttiUtil::CreateObject(name);
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), ("Can not find class type: " + name).c_str());
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("\t[error]\tCan not find class type: " + name), std::string::npos)
        << log.Lines()[0];
  }
  EXPECT_THROW(TRttiUtil::CreateComponent("UNeverRegistered.TNeverRegistered", nullptr), Error);
}

// A creator registered under any name may return any TObject. CreateObjectAs checks the object it
// made and reports both the requested base and the real class.
TEST_F(RttiUtilTest, TypedCreationOfAnotherClassRaisesCastError) {
  TRttiUtil::RegisterCreator("USomething.TSomething",
                             [] { return std::make_unique<testing::TSomething>(); });
  try {
    TRttiUtil::CreateObjectAs<TSourceOptions>("USomething.TSomething");
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Cast Error: TObject to TSourceOptions, Real type: TSomething");
  }
  // The right base class passes, whatever the concrete class.
  auto options =
      TRttiUtil::CreateObjectAs<TSourceOptions>("UTableSourceOptions.TTableSourceOptions");
  EXPECT_NE(dynamic_cast<testing::TFakeTableSourceOptions*>(options.get()), nullptr);
}

// RegisterComponentClass creates through the constructor that takes the owner, so the component
// keeps the exact pointer given to CreateComponent.
TEST_F(RttiUtilTest, ComponentCreationPassesTheOwner) {
  TRttiUtil::RegisterComponentClass<TProbeComponent>();
  TProbe owner;
  auto component = TRttiUtil::CreateComponent("UProbeComponent.TProbeComponent", &owner);
  auto* probe = dynamic_cast<TProbeComponent*>(component.get());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Owner, &owner);
}

}  // namespace
}  // namespace ferrox
