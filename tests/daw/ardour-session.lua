-- Drives Ardour's headless Lua shell (ardour7-lua) for tests/daw/ArdourSessionTests.cpp.
-- ORVALIS_PHASE "create": a session with one stereo track per case, each with a placeholder region
--   and Orvalis in the format the case names; saved and closed.
-- ORVALIS_PHASE "edit": reopens it, loads each case's program as a preset, makes its edits, bounces
--   each track through the plug-in, saves and closes.
-- ORVALIS_PHASE "reopen": opens it again, prints what Ardour shows, bounces each track again and
--   saves a snapshot "reopened", which writes each plug-in's state as it is now.
-- ORVALIS_CASES names a Lua file that returns the cases. Every line the test reads starts "ORVALIS ".

local sessionDir = os.getenv("ORVALIS_SESSION_DIR")
local sessionName = "orvalis"
local cases = dofile(os.getenv("ORVALIS_CASES"))
local length = 96000 -- 2 s at 48 kHz

local function report(...)
  print("ORVALIS " .. string.format(...))
end

local function startEngine()
  AudioEngine:set_backend("None (Dummy)", "", "")
  assert(AudioEngine:start(false) == 0, "the dummy backend did not start")
end

local function trackName(index, case)
  return case.format .. "-" .. index
end

local function pluginOf(track)
  local processor = track:nth_plugin(0)
  return processor, processor:to_insert():plugin(0)
end

-- LV2 parameters are plug-in properties; Ardour lists them as automation of this type.
local pluginPropertyAutomation = 8

local function lv2Properties(processor)
  local automatable = processor:to_automatable()
  local properties = {}
  for parameter in automatable:all_automatable_params():iter() do
    if parameter:type() == pluginPropertyAutomation then
      local control = automatable:automation_control(parameter, false)
      local id = control:name():gsub("^.*:", "")
      properties[id] = control
    end
  end
  return properties
end

local function bounce(track, withPlugin, name)
  local info = ARDOUR.InterThreadInfo()
  local endpoint = withPlugin and track:main_outs() or ARDOUR.LuaAPI.nil_proc()
  local region = track:to_track():bounce_range(0, length, info, endpoint, false, name)
  assert(not region:isnil(), "bounce " .. name .. " made no region")
  return region
end

-- Each channel's file of a bounce, on a line "ORVALIS bounced WHEN TRACK PATH". Ardour 7.3 restarts
-- a VST3 plug-in for a bounce (its block size changes) but never an LV2 one, so the track is switched
-- off for the bounce: Ardour then restarts each plug-in through its format's own calls, LV2's
-- deactivate and activate among them, in the bounce's first cycle, with no live cycle in between.
local function bounceAndReport(index, case, track, when)
  track:set_active(false, nil)
  local region = bounce(track, true, when .. "-" .. index)
  track:set_active(true, nil)
  for c = 0, region:to_audioregion():n_channels() - 1 do
    report("bounced %s %s %s", when, trackName(index, case), region:source(c):to_filesource():path())
  end
end

local function reportWhatArdourShows(index, case, processor, plugin)
  if case.format == "VST3" then
    local values = {}
    for i = 0, plugin:parameter_count() - 1 do
      local value = ARDOUR.LuaAPI.get_processor_param(processor, i, false)
      values[#values + 1] = string.format("%s=%.9g", plugin:parameter_label(i), value)
    end
    report("shown %s %s", trackName(index, case), table.concat(values, "|"))
  end
end

local function applyEdits(case, processor)
  if case.format == "VST3" then
    for _, edit in ipairs(case.edits) do
      ARDOUR.LuaAPI.set_processor_param(processor, edit.index, edit.normalised)
    end
  else
    local properties = lv2Properties(processor)
    for _, edit in ipairs(case.edits) do
      properties[edit.id]:set_value(edit.plain, PBD.GroupControlDisposition.NoGroup)
    end
  end
end

local function editsHold(case, processor)
  local properties = case.format == "VST3" and {} or lv2Properties(processor)
  for _, edit in ipairs(case.edits) do
    local value, wanted
    if case.format == "VST3" then
      value, wanted = ARDOUR.LuaAPI.get_processor_param(processor, edit.index, false), edit.normalised
    else
      value, wanted = properties[edit.id]:get_value(), edit.plain
    end
    if math.abs(value - wanted) > 1e-6 * math.max(1, math.abs(wanted)) then return false end
  end
  return true
end

local phase = os.getenv("ORVALIS_PHASE")
startEngine()

if phase == "create" then
  assert(create_session(sessionDir, sessionName, 48000), "could not create the session")
  for index, case in ipairs(cases) do
    local name = trackName(index, case)
    local track = Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
    -- A silent bounce of the empty track gives a region whose files the test fills with a signal.
    local region = bounce(track, false, "input-" .. index)
    track:to_track():playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)

    local uri = case.format == "VST3" and "Orvalis" or "urn:hollowmere:orvalis"
    local type = case.format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    local processor = ARDOUR.LuaAPI.new_plugin(Session, uri, type, "")
    assert(not processor:isnil(), "Ardour could not load Orvalis as " .. case.format)
    assert(track:add_processor_by_index(processor, 0, nil, true) == 0)
  end
  Session:save_state("", false, false, false, false, false)
  close_session()
  report("created")
elseif phase == "edit" then
  assert(load_session(sessionDir, sessionName), "could not open the session")
  for index, case in ipairs(cases) do
    local processor, plugin = pluginOf(Session:route_by_name(trackName(index, case)))

    local listed = 0
    for _, name in ipairs(case.allPrograms) do
      local preset = plugin:preset_by_label(name)
      if preset and preset.valid then listed = listed + 1 end
    end
    report("presets %s %d", trackName(index, case), listed)

    assert(plugin:load_preset(plugin:preset_by_label(case.program)), "could not load " .. case.program)
    -- The program reaches the plug-in a while later; an edit made before it lands is overwritten
    -- (seen once in several runs with 0.3 s on a loaded machine).
    sleep(1.0)

    applyEdits(case, processor)
  end
  -- Let the edits reach the plug-ins in a few process cycles before bouncing and saving; a
  -- program value that lands late, on a loaded machine, can still overwrite one, so each edit is
  -- checked until every one has held for a while.
  sleep(0.5)
  for index, case in ipairs(cases) do
    local processor = pluginOf(Session:route_by_name(trackName(index, case)))
    local held = 0
    for _ = 1, 100 do
      if editsHold(case, processor) then
        held = held + 1
        if held == 3 then break end
      else
        held = 0
        applyEdits(case, processor)
      end
      sleep(0.2)
    end
    assert(held == 3, "the edits on " .. trackName(index, case) .. " did not hold")
  end
  for index, case in ipairs(cases) do
    bounceAndReport(index, case, Session:route_by_name(trackName(index, case)), "edited")
  end
  Session:save_state("", false, false, false, false, false)
  close_session()
  report("edited")
elseif phase == "reopen" then
  assert(load_session(sessionDir, sessionName), "could not reopen the session")
  sleep(0.5)
  for index, case in ipairs(cases) do
    local track = Session:route_by_name(trackName(index, case))
    local processor, plugin = pluginOf(track)
    reportWhatArdourShows(index, case, processor, plugin)
    bounceAndReport(index, case, track, "reopened")
  end
  Session:save_state("reopened", false, false, false, false, false)
  close_session()
  report("reopened")
end
