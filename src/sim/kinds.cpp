/*
 * Maps a unit's four-character kind code to the functions that run its life. Each row of the table
 * pairs a code with create, think, hit and destroy handlers, and the macros fill in the handlers a
 * family shares, so that most rows name just a code and a create function. FindObjectKind turns a
 * code into its row. The rest are small fallbacks: handlers that do nothing, and a placeholder
 * state block that NewEmptyKindState allocates and FreeEmptyKindState must release.
 */
#include "sim/kinds.h"

#include "platform/fixed_math.h"
#include "sim/unit_commands.h"

namespace {
// The reference to a five-char array makes a literal of any length but four characters plus its
// terminator a compile error.
constexpr uint32_t K(const char (&code)[5]) { return MakeKindCode(code); }

#define AIRCRAFT(code, create) {K(code), create, AircraftThink, AircraftHit, DestroyAircraft}
#define VEHICLE(code, create) {K(code), create, VehicleThink, GroundObjectHit, DestroyGroundObjectState}
#define GUN_VEHICLE(code, create) \
  {K(code), create, GunVehicleThink, GroundObjectHit, DestroyGroundObjectState}
#define STRUCTURE(code, create) {K(code), create, StructureThink, StructureHit, DestroyGroundObjectState}
// Ships share the rotorcraft destroy handler, so a change to DestroyRotorcraftState must suit the
// state of both families.
#define SHIP(code, create) {K(code), create, ShipThink, ShipHit, DestroyRotorcraftState}
#define ROTORCRAFT(code, create) {K(code), create, RotorcraftThink, RotorcraftHit, DestroyRotorcraftState}
#define SAM_SITE(code) {K(code), CreateSamSite, SamSiteThink, SamSiteHit, DestroyGroundObjectState}
// Lights have no think and no hit: both pointers are null, and code that calls through a row must
// test them first.
#define LIGHT(code, create) {K(code), create, nullptr, nullptr, DestroyLightObject}

// A kind state block that holds nothing; large enough that no family reads it as a record.
constexpr int32_t kEmptyKindStateBytes = 16;
}  // namespace

// Keep the row count equal to kObjectKindCount. Extra rows fail to compile, but missing ones would
// be zero-filled: code 0 and null handlers.
const ObjectKind gObjectKinds[kObjectKindCount] = {
    AIRCRAFT("SV41", CreateSv41Aircraft),
    AIRCRAFT("F16C", CreateF16cAircraft),
    AIRCRAFT("F14D", CreateF14dAircraft),
    AIRCRAFT("SU27", CreateSu27Aircraft),
    {K("NETW"), CreateNetworkPlayer, NetworkPlayerThink, NetworkPlayerHit, DestroyNetworkPlayer},
    AIRCRAFT("A10A", CreateA10aAircraft),
    AIRCRAFT("F111", CreateF111Aircraft),
    AIRCRAFT("MG27", CreateMg27Aircraft),
    AIRCRAFT("MG23", CreateMg23Aircraft),
    AIRCRAFT("MG33", CreateMg33Aircraft),
    AIRCRAFT("MG21", CreateMg21Aircraft),
    AIRCRAFT("F117", CreateF117Aircraft),
    AIRCRAFT("DRNE", CreateDrneAircraft),
    AIRCRAFT("AWAC", CreateAwacAircraft),
    AIRCRAFT("C5BA", CreateC5baAircraft),
    AIRCRAFT("B52G", CreateB52gAircraft),
    AIRCRAFT("TU20", CreateTu20Aircraft),
    AIRCRAFT("DC10", CreateDc10Aircraft),
    AIRCRAFT("B727", CreateB727Aircraft),
    AIRCRAFT("E2CA", CreateE2caAircraft),
    AIRCRAFT("B2AA", CreateB2aaAircraft),
    ROTORCRAFT("UH60", CreateUh60),
    ROTORCRAFT("MI24", CreateMi24),
    ROTORCRAFT("CH47", CreateCh47),
    ROTORCRAFT("AV8B", CreateAv8b),
    SHIP("TNKR", CreateTankerShip),
    VEHICLE("HOSP", CreateHospVehicle),
    VEHICLE("ASLT", CreateAsltVehicle),
    VEHICLE("BSHP", CreateBshpVehicle),
    GUN_VEHICLE("HOVR", CreateHovercraft),
    GUN_VEHICLE("BOAT", CreateBoat),
    VEHICLE("TRAN", CreateTranVehicle),
    VEHICLE("DIAB", CreateDiabVehicle),
    VEHICLE("JEEP", CreateJeepVehicle),
    VEHICLE("HUMV", CreateHumvVehicle),
    VEHICLE("MTLB", CreateMtlbVehicle),
    VEHICLE("BT60", CreateBt60Vehicle),
    VEHICLE("T72A", CreateT72aVehicle),
    VEHICLE("M1A1", CreateM1a1Vehicle),
    {K("BIRD"), CreateBird, BirdThink, AlwaysFalse, FlushPort},
    STRUCTURE("TOWR", CreateTower),
    STRUCTURE("BLDG", CreateBuilding),
    STRUCTURE("FLOW", CreateFlowStation),
    SHIP("CARR", CreateCarrier),
    SHIP("FFGA", CreateFrigate),
    SHIP("DDGA", CreateDestroyer),
    SAM_SITE("SAMS"),
    SAM_SITE("SAM1"),
    SAM_SITE("SAM2"),
    SAM_SITE("SAM3"),
    SAM_SITE("SAM4"),
    SAM_SITE("SAM5"),
    {K("GRAL"), CreateGralSite, GralSiteThink, GroundObjectHit, DestroyGroundObjectState},
    {K("SS1C"), CreateSs1cSite, Ss1cSiteThink, GroundObjectHit, DestroyGroundObjectState},
    GUN_VEHICLE("AAAS", CreateAaaSite),
    GUN_VEHICLE("ZS23", CreateZsu23),
    LIGHT("LITE", CreateLiteObject),
    LIGHT("LITD", CreateLitdObject),
    LIGHT("SEQU", CreateSequencedLight),
    LIGHT("STRB", CreateStrobeLight),
};

// Returns a pointer into the constant table, so it stays valid and is not freed. An unknown code
// gives null.
const ObjectKind* FindObjectKind(uint32_t kind) {
  for (const ObjectKind& row : gObjectKinds) {
    if (row.code == kind) return &row;
  }
  return nullptr;
}

int32_t AlwaysFalse(UnitRecord*, int32_t, int32_t) { return 0; }
void FlushPort(UnitRecord*) {}

namespace {
// Accepts each start instruction as applied and changes nothing, so RunStartOpcodes needs no
// context pointer from its caller.
StartResult AcceptStartInstruction(void*, UnitRecord*, const StartInstruction&) {
  return StartResult::kApplied;
}
}  // namespace

void RunStartOpcodesWithoutEffects(UnitRecord* unit) {
  RunStartOpcodes(unit, AcceptStartInstruction, nullptr);
}

// Only returns the block; storing it in unit->state is left to the caller.
void* NewEmptyKindState(UnitRecord* unit, bool runStart) {
  if (runStart) RunStartOpcodesWithoutEffects(unit);
  return AllocZeroed(kEmptyKindStateBytes);
}

// Clearing the pointer keeps the unit from holding a freed block.
void FreeEmptyKindState(UnitRecord* unit) {
  FreeBlock(unit->state);
  unit->state = nullptr;
}
