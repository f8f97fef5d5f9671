# The jobs of .ci/package and the products they share, as make targets: each product is made once,
# before the jobs that need it, and jobs run side by side. .ci/package runs it with -k, so every job
# runs that can, and sets the variables it reads: R (the results), C (the cache of chroots), HOST
# (this machine's architecture), each release's codename and number as distro-info gives them, and
# PACKAGE: real, or wrong for the known-wrong package (.ci/wrong-package.patch). Every recipe is one
# call of .ci/package-steps, given all it needs as arguments, and the prerequisites whose time counts
# in its own.
steps := $(SOURCE)/.ci/package-steps
made := $(R)/made
roles := oldstable stable unstable
codename.oldstable := $(OLDSTABLE)
codename.stable := $(STABLE)
codename.unstable := $(UNSTABLE)
number.oldstable := $(OLDSTABLE_NUMBER)
number.stable := $(STABLE_NUMBER)

# A chroot in the cache, of a role's release, for an architecture: buildd to build in, apt a
# testbed (gzipped, as piuparts wants it), lintian one with lintian.
chroot = $(C)/$(codename.$(1))-$(2)-$(3).tar$(if $(filter apt,$(3)),.gz)
# A chroot is made anew where it is older than the day's stamp, which .ci/package sets a day back,
# or to the run's start when it is given --fresh.
define chroot_rule # ROLE ARCH VARIANT
$(call chroot,$(1),$(2),$(3)): $(R)/day
	@$(steps) chroot $$(@F) "" makeChroot $$@ $(1) $(codename.$(1)) $(2) $(3)
endef
$(foreach r,$(roles),$(foreach v,buildd apt lintian,$(eval $(call chroot_rule,$(r),$(HOST),$(v)))))
$(foreach v,buildd apt,$(eval $(call chroot_rule,stable,i386,$(v))))

# The jobs, each with what it checks and where it builds or runs (.ci/package --list), and, after
# fault., what it must say of the known-wrong package when it fails it: extended regular
# expressions, split by ;;, each to be found in its log.
jobs :=
product = @$(steps) make $(1) "$^"
job = @$(steps) job $@ "$^"

define role # ROLE
jobs += $(1)-build $(1)-lintian $(1)-autopkgtest $(1)-piuparts
describe.$(1)-build := sbuild in a clean $(1) chroot, with the tests, for the distribution that debian/changelog names; blhc on its log; hardening-check of the packaged game, no .comment section in it, and its manual showing the program's version
describe.$(1)-lintian := $(1)'s own lintian --pedantic -I, in its chroot, on the .changes and each .deb: no error, no warning, no unused override
describe.$(1)-autopkgtest := autopkgtest of $(1)-build's packages in a fresh copy of $(1)'s testbed
describe.$(1)-piuparts := piuparts in $(1)'s testbed: install, purge, and the upgrade from an earlier version built in $(1)'s chroot
fault.$(1)-build := blhc: .*CXXFLAGS missing;;Stack protected: no;;Read-only relocations: no;;the packaged game has a \.comment section
fault.$(1)-lintian := maintainer-script-ignores-errors
fault.$(1)-autopkgtest := known-wrong +FAIL non-zero exit status
fault.$(1)-piuparts := /var/lib/stategame-left-behind

$(made)/build-$(1): $(made)/source $(call chroot,$(1),$(HOST),buildd)
	$$(call product,build-$(1)) makeBuild build-$(1) $(call chroot,$(1),$(HOST),buildd) --source --arch-all --arch-any
$(made)/earlier-$(1): $(made)/source $(call chroot,$(1),$(HOST),buildd)
	$$(call product,earlier-$(1)) makeEarlier earlier-$(1) $(call chroot,$(1),$(HOST),buildd)
$(made)/lintian-$(1): $(call chroot,$(1),$(HOST),lintian)
	$$(call product,lintian-$(1)) unpackLintian $(1) $(call chroot,$(1),$(HOST),lintian)
endef
$(foreach r,$(roles),$(eval $(call role,$(r))))

# A role's four jobs, on the packages built in the role's own release, or, with a suffix, in
# another's.
define role_jobs # ROLE BUILT-IN [SUFFIX]
$(1)-build$(3): $(made)/build-$(2) $(call chroot,$(1),$(HOST),buildd)
	$$(job) job_build build-$(2) $(HOST) $(call chroot,$(1),$(HOST),buildd)
$(1)-lintian$(3): $(made)/build-$(2) $(made)/lintian-$(1) $(call chroot,$(1),$(HOST),buildd)
	$$(job) job_lintian build-$(2) $(HOST) $(1) $(call chroot,$(1),$(HOST),buildd)
$(1)-autopkgtest$(3): $(made)/build-$(2) $(call chroot,$(1),$(HOST),apt) $(call chroot,$(1),$(HOST),buildd)
	$$(job) job_autopkgtest build-$(2) $(HOST) $(call chroot,$(1),$(HOST),apt) $(call chroot,$(1),$(HOST),buildd)
$(1)-piuparts$(3): $(made)/build-$(2) $(made)/earlier-$(1) $(call chroot,$(1),$(HOST),apt) $(call chroot,$(1),$(HOST),buildd)
	$$(job) job_piuparts build-$(2) $(1) $(codename.$(1)) $(call chroot,$(1),$(HOST),apt) $(call chroot,$(1),$(HOST),buildd)
endef
$(foreach r,$(roles),$(eval $(call role_jobs,$(r),$(r))))

jobs += i386-build i386-autopkgtest arm64-cross tarball gbp twice reprotest again versions
describe.i386-build := sbuild for i386 in a clean stable chroot, architecture-dependent packages alone, with the tests; what the other builds check
describe.i386-autopkgtest := autopkgtest of i386-build's packages in an i386 stable testbed
describe.arm64-cross := cross-built for arm64 in a stable chroot of its own, by its own apt and dpkg, without the tests: a game for AArch64, hardened, with no .comment section
describe.tarball := the release tarball, which has no debian/, builds and passes every test on this machine, its manual showing the program's version; a second clone of the commit makes the same bytes
describe.gbp := gbp buildpackage --git-export-dir in a clone, with the release tarball beside it as origtargz leaves it, and dpkg-source as its builder: a .dsc on that very tarball
describe.twice := built twice in a row in one tree, in a chroot of unstable of its own, then cleaned, leaving the tree as it was
describe.reprotest := reprotest on this machine, varying everything that it can vary here
describe.again := made again in a chroot of unstable of its own, on tmpfs, with -B, and without the tests and GoogleTest: the same bytes as made once there
describe.versions := the later uploads, each made by sbuild in its own release and clean by that release's lintian, the manual showing the program's version: the next revision in each release, a binNMU, a backport, a stable update, a non-maintainer upload, an epoch, a repack by Files-Excluded, a snapshot of a later commit and a sponsor's debian/copyright
fault.i386-build := $(fault.stable-build)
fault.i386-autopkgtest := $(fault.stable-autopkgtest)
fault.arm64-cross := Stack protected: no;;Read-only relocations: no;;the packaged game has a \.comment section
fault.tarball := the release tarball has debian/
fault.gbp := is not the release tarball
fault.twice := the clean target leaves the tree other than it was
fault.reprotest := experiment-1/stategame_.*\.deb;;/usr/share/doc/stategame/when-made
fault.again := the package is not the same when made again;;/usr/share/doc/stategame/when-made
fault.versions := maintainer-script-ignores-errors

i386-build: $(made)/build-i386 $(call chroot,stable,i386,buildd)
	$(job) job_build build-i386 i386 $(call chroot,stable,i386,buildd)
i386-autopkgtest: $(made)/build-i386 $(call chroot,stable,i386,apt) $(call chroot,stable,i386,buildd)
	$(job) job_autopkgtest build-i386 i386 $(call chroot,stable,i386,apt) $(call chroot,stable,i386,buildd)
$(made)/build-i386: $(made)/source $(call chroot,stable,i386,buildd)
	$(call product,build-i386) makeBuild build-i386 $(call chroot,stable,i386,buildd) --arch=i386 --arch-any --no-arch-all
arm64-cross: $(made)/source
	$(job) job_arm64-cross $(STABLE)
tarball: $(made)/tarball
	$(job) job_tarball
gbp: $(made)/tarball
	$(job) job_gbp
twice again: $(made)/source
	$(job) job_$@ $(UNSTABLE) unstable
reprotest: $(made)/source
	$(job) job_reprotest

# The later uploads, each of a kind, made in a role's release.
define version # KIND ROLE
versions: $(made)/version-$(1)-$(2)
$(made)/version-$(1)-$(2): $(made)/source $(call chroot,$(2),$(HOST),buildd) $(made)/lintian-$(2)
	$$(call product,version-$(1)-$(2)) makeVersion $(1) $(2) $(codename.$(2)) "$(number.$(2))" $(call chroot,$(2),$(HOST),buildd)
endef
# The known-wrong package has one, which shows that their lintian is read.
ifeq ($(PACKAGE),wrong)
$(eval $(call version,next,unstable))
else
$(foreach r,$(roles),$(eval $(call version,next,$(r))))
$(eval $(call version,backport,oldstable))
$(eval $(call version,update,stable))
$(foreach k,binnmu nmu epoch repack snapshot sponsor,$(eval $(call version,$(k),unstable)))
endif
versions:
	$(job) job_versions

$(made)/source: $(made)/tarball
	$(call product,source) makeSource
$(made)/tarball:
	$(call product,tarball) makeTarball

# The known-wrong package's runs take each role's jobs also on the packages of another release,
# which each must fail.
ifeq ($(PACKAGE),wrong)
define elsewhere # ROLE OTHER
jobs += $(1)-build-of-$(2) $(1)-lintian-of-$(2) $(1)-autopkgtest-of-$(2) $(1)-piuparts-of-$(2)
$(foreach j,build lintian autopkgtest piuparts,$(eval describe.$(1)-$(j)-of-$(2) := $(1)-$(j) on $(2)'s packages))
$(foreach j,build lintian autopkgtest piuparts,$(eval fault.$(1)-$(j)-of-$(2) := was built with base-files))
$(call role_jobs,$(1),$(2),-of-$(2))
endef
$(eval $(call elsewhere,oldstable,stable))
$(eval $(call elsewhere,stable,unstable))
$(eval $(call elsewhere,unstable,oldstable))
jobs += changes-the-machine
describe.changes-the-machine := a step that writes to /etc, which the run keeps from changing the machine
fault.changes-the-machine := /etc/stategame-known-wrong.*Read-only file system
changes-the-machine:
	$(job) job_changes-the-machine
endif

.PHONY: list $(jobs)
list:
	@:$(foreach j,$(jobs),$(info $(j)	$(describe.$(j))	$(fault.$(j))))
